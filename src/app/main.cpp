#include "app/Imagenes.h"
#include "app/uPrincipal.h"
#include "platform/EntornoQt.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Answered before any window, so that it works without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("brasvel %s\n", BRASVEL_VERSION);
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brasvel"));
    // The display name is left unset on purpose: it already reads "Brasvel" from the application name, and setting
    // it would make the window manager append " — Brasvel" to every caption.

    // The desktop entry names the window's group in the task bar; the icon is the installed one, or drawn.
    QApplication::setDesktopFileName(QStringLiteral("brasvel"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("brasvel"), QPixmap::fromImage(imagenes::Icono(256))));

    // Qt's own dialogs and buttons in Spanish.
    QTranslator traduccion;
    if (traduccion.load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&traduccion);

    EntornoQt entorno;
    VentanaPrincipal ventana(entorno);
    ventana.show();
    return QApplication::exec();
}
