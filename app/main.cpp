#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    // No window yet, so no display is needed: the main window comes with the desktop
    // application, and until then the program says so.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zelvan Vexal-drin"));
    QTextStream(stdout) << "Vexaldrin: the study model is in place; the main window is not "
                           "available yet.\n";
    return 0;
}
