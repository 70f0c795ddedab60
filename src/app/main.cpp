#include "app/uPrincipal.h"
#include "platform/EntornoQt.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brasvel"));
    // The display name is left unset on purpose: it already reads "Brasvel" from the application name, and setting
    // it would make the window manager append " — Brasvel" to every caption.

    // Qt's own dialogs and buttons in Spanish.
    QTranslator traduccion;
    if (traduccion.load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&traduccion);

    EntornoQt entorno;
    VentanaPrincipal ventana(entorno);
    ventana.show();
    return QApplication::exec();
}
