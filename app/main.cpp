#include <QApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelvan Vexal-drin"));
    // The main window comes with the desktop application; until then the program says so.
    QTextStream(stdout) << "Vexaldrin: the study model is being built; the main window is not "
                           "available yet.\n";
    return 0;
}
