/*
 * Tests ParseInstallCommandLine, which turns the installer's arguments into source folder,
 * destination folder, name and company. These are marked by the keywords Origen, Destino, Nombre
 * and Empresa, which must come in that order and with that exact case. The cases cover values
 * spread over several arguments, the whole line in one argument, and the line split at arbitrary
 * points. A keyword counts only as a whole word, never inside a folder name. Both folders gain a
 * trailing slash, so an empty folder reads as "/", and a failed parse returns an empty optional.
 */
#include "install/InstallCommandLine.h"

#include <gtest/gtest.h>

using namespace vexaldrin::install;

namespace {

// One table row holds a label for SCOPED_TRACE, the arguments, whether parsing succeeds, and the
// four expected fields, which are left empty and unchecked on failure.
struct ParseCase
{
    const char *what;
    QStringList arguments;
    bool parsed;
    QString sourceDir;
    QString destDir;
    QString name;
    QString company;
};

} // namespace

TEST(InstallCommandLineTest, ReadsTheFourKeywordsAndTheirValues)
{
    const QString origen = QStringLiteral("Origen");
    const QString destino = QStringLiteral("Destino");
    const QString nombre = QStringLiteral("Nombre");
    const QString empresa = QStringLiteral("Empresa");
    // Pieces of a value are joined with single blanks, so "/media/my" and "cd" give "/media/my
    // cd/". With separate arguments, only one blank is dropped at each end, so "  /a  " becomes "
    // /a /". In the single-argument form those blanks go with the keywords instead, and the same
    // value gives "/a/".
    const std::vector<ParseCase> cases = {
        {"plain", {origen, "/media/cd", destino, "/opt/vx/", nombre, "Ana", empresa, "QUAR"},
         true, "/media/cd/", "/opt/vx/", "Ana", "QUAR"},
        {"value in pieces is joined",
         {origen, "/media/my", "cd", destino, "/opt/Program", "Files/vx", nombre, "Ana", "Pi",
          empresa, "Q", "S.A."},
         true, "/media/my cd/", "/opt/Program Files/vx/", "Ana Pi", "Q S.A."},
        {"keyword inside a value does not count",
         {origen, "/datos/Origenes", destino, "/opt/DestinoFinal", nombre, "x", empresa, "y"},
         true, "/datos/Origenes/", "/opt/DestinoFinal/", "x", "y"},
        {"one leading and one trailing blank removed",
         {origen, "  /a  ", destino, " /b ", nombre, "", empresa, ""}, true, " /a /", "/b/", "",
         ""},
        {"empty folder values", {origen, destino, nombre, empresa}, true, "/", "/", "", ""},
        {"arguments before the first keyword are ignored",
         {"-x", origen, "/a", destino, "/b", nombre, "n", empresa, "e"}, true, "/a/", "/b/", "n",
         "e"},
        {"lower-case keywords", {"origen", "/a", "destino", "/b", "nombre", "n", "empresa", "e"},
         false, {}, {}, {}, {}},
        {"keyword missing", {origen, "/a", destino, "/b", nombre, "n"}, false, {}, {}, {}, {}},
        {"keywords out of order", {destino, "/b", origen, "/a", nombre, "n", empresa, "e"}, false,
         {}, {}, {}, {}},
        {"whole command line in one argument",
         {"Origen /s/ Destino /d/ Nombre x Empresa y"}, true, "/s/", "/d/", "x", "y"},
        {"one argument with folders holding blanks",
         {"Origen /media/my cd Destino /opt/Program Files/vx Nombre Ana Pi Empresa Q S.A."},
         true, "/media/my cd/", "/opt/Program Files/vx/", "Ana Pi", "Q S.A."},
        {"one argument, keywords inside words do not count",
         {"Origen /datos/Origenes Destino /opt/DestinoFinal Nombre x Empresa y"}, true,
         "/datos/Origenes/", "/opt/DestinoFinal/", "x", "y"},
        {"one argument, one blank on each side of a value belongs to the keywords",
         {"Origen  /a  Destino /b Nombre  Empresa "}, true, "/a/", "/b/", "", ""},
        {"one argument with empty values", {"Origen Destino Nombre Empresa"}, true, "/", "/", "",
         ""},
        {"one argument, lower-case keywords", {"origen /a destino /b nombre n empresa e"}, false,
         {}, {}, {}, {}},
        {"one argument, keyword missing", {"Origen /a Destino /b Nombre n"}, false, {}, {}, {},
         {}},
        {"the line split anywhere between arguments",
         {"Origen /a", "Destino", "/b Nombre", "n Empresa e"}, true, "/a/", "/b/", "n", "e"},
        {"a keyword's word inside a folder argument does not count",
         {origen, "/home/Mi Destino", destino, "/opt/Mi Empresa Nombre", nombre, "n", empresa,
          "e"},
         true, "/home/Mi Destino/", "/opt/Mi Empresa Nombre/", "n", "e"},
        {"no arguments", {}, false, {}, {}, {}, {}},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Success is asserted before the fields, so a mismatch ends the test instead of
        // dereferencing an empty optional.
        const auto parsed = ParseInstallCommandLine(c.arguments);
        ASSERT_EQ(parsed.has_value(), c.parsed);
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->SourceDir, c.sourceDir);
        EXPECT_EQ(parsed->DestDir, c.destDir);
        EXPECT_EQ(parsed->Name, c.name);
        EXPECT_EQ(parsed->Company, c.company);
    }
}
