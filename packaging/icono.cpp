// Writes the program's icon as PNG files for the icon theme: brasvel-icono FOLDER SIZE... makes
// FOLDER/SIZExSIZE/apps/brasvel.png for each size.

#include "app/Imagenes.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "Uso: brasvel-icono CARPETA TAMAÑO...\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString raiz = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const int lado = QString::fromLocal8Bit(argv[i]).toInt();
        const QString carpeta = raiz + QStringLiteral("/%1x%1/apps").arg(lado);
        if (lado <= 0 || !QDir().mkpath(carpeta)
            || !imagenes::Icono(lado).save(carpeta + QStringLiteral("/brasvel.png"), "PNG")) {
            std::fprintf(stderr, "brasvel-icono: no se puede escribir el icono de %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
