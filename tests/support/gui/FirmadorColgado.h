#pragma once
// The stand-in signer started with "--colgado" hangs until it is killed, after writing its process id to the log
// in its working folder: what a test needs to see that a stopped signer is really gone.

#include <QByteArray>
#include <QFile>
#include <QString>

// The process id the hanging signer wrote to firmador.log in `carpeta`; 0 while there is none yet.
inline qint64 PidDelFirmador(const QString& carpeta)
{
    QFile log(carpeta + QStringLiteral("/firmador.log"));
    if (!log.open(QIODevice::ReadOnly)) return 0;
    const QString texto = QString::fromUtf8(log.readAll());
    const qsizetype i = texto.indexOf(QStringLiteral("pid="));
    if (i < 0 || !texto.contains(QStringLiteral("fin\n"))) return 0;
    return texto.mid(i + 4, texto.indexOf(u'\n', i) - i - 4).toLongLong();
}

// Gone, or a zombie nobody has reaped yet: either way no longer running.
inline bool Terminado(qint64 pid)
{
    QFile estado(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!estado.open(QIODevice::ReadOnly)) return true;
    const QByteArray texto = estado.readAll();
    const qsizetype fin = texto.lastIndexOf(')');
    return fin < 0 || texto.mid(fin + 2, 1) == "Z";
}
