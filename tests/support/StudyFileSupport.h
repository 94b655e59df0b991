#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class TEstudi;

namespace vexaldrin::test {

// The bytes of a file; empty when it cannot be read.
QByteArray FileBytes(const QString &path);
// Writes the bytes as the whole file (a test failure when it cannot).
void WriteBytes(const QString &path, const QByteArray &bytes);

// A numeric value list as a code holds it compiled: one range per pair of bounds, each bound
// the double given (as a file of an earlier version may hold it).
QByteArray NumberRanges(const std::vector<std::pair<double, double>> &ranges);

// A study file with the variables given and `records` records, each cell holding its record
// number from 1. The weighting variable, when given, is a metric one.
void WriteStudyFile(const QString &path, const QStringList &names, int records, int weight = -1);

// The study a file holds, read on its own; nullptr when it cannot be read.
std::unique_ptr<TEstudi> ReadStudy(const QString &path);

// Gives the current study the state of a new one: no variables, records, path or changes.
void ResetCurrentStudy();

} // namespace vexaldrin::test
