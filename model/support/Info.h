#pragma once

// TInfo ("información", regional information): separators and date order from the regional
// settings.

#include <QChar>
#include <QString>

// Regional separators and the date order as win.ini states them (parsed once, read again when the
// file changes: platform/RegionalSettings.h); the value compilers and the codes use these.
class TInfo
{
public:
    TInfo() = delete;

    // First character of the value; a missing or empty value gives the default.
    static QChar DateSeparator();    // "sDate", "/"
    static QChar TimeSeparator();    // "sTime", ":"
    static QChar DecimalSeparator(); // "sDecimal", ","
    static QChar ListSeparator();    // "sList", ";"
    // Three letters for the fields of "sShortDate" (default "D/M/Y"): "D" day, "M" month and
    // "A" for anything else.
    static QString DateOrder();

    // All of the above from one look at win.ini, for a caller that wants them together (a
    // value compiler is made for every code read).
    struct TSeparators
    {
        QChar date;
        QChar time;
        QChar decimal;
        QChar list;
        QString dateOrder;
    };
    static TSeparators Separators();
};
