/*
 * Builds and runs the outside signer's settings dialog, with folder and program fields, command
 * and format lists, a time limit, a line saying which way signing would go, and a red notice. The
 * controls are filled from the stored settings only on the first showEvent. The notice appears
 * only when no folder is stored, and its text depends on the installed programs. Guardar writes
 * the four text settings together and writes the time limit only when it differs from what was
 * read, showing any write error. Cerrar closes with no write.
 */
#include "signing/ui/VentanaAjustesFirmador.h"

#include "platform/Entorno.h"
#include "platform/Iconos.h"
#include "platform/NuevosControles.h"
#include "platform/Ventanas.h"
#include "settings/Registro.h"
#include "signing/Firma.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Notice text kept when AutoFirmaDetectada finds no signer among the installed programs' names.
const QString kAvisoNoDetectada = QStringLiteral("NO SE HA DETECTADO AUTOFIRMA \n"
                                                 "Brasvel NECESITA AUTOFIRMA PARA FIRMAR \n"
                                                 "ELECTRONICAMENTE \n"
                                                 "LAS FACTURAS GENERADAS.");
// Notice text used instead when a signer is found among the installed programs but no folder is
// stored yet.
const QString kAvisoIndicarRuta = QStringLiteral("Indica ruta de instalación de AutoFirma");

// Bold caption tied to `companero` as its buddy, so the caption belongs to that control.
QLabel* Titulo(QWidget* padre, const QString& texto, QWidget* companero)
{
    auto* l = new QLabel(texto, padre);
    QFont letra = l->font();
    letra.setBold(true);
    l->setFont(letra);
    l->setBuddy(companero);
    return l;
}

// A non-editable list that starts with no entry chosen, so a stored value matching none of its
// texts leaves it blank rather than showing the first entry.
QComboBox* Lista(QWidget* padre, const QString& nombre, const QStringList& elementos)
{
    auto* c = new QComboBox(padre);
    c->setObjectName(nombre);
    c->setEditable(false);
    c->addItems(elementos);
    c->setCurrentIndex(-1);
    return c;
}

// The first entry equal to the stored text, letter case included; none when nothing equals it.
void Elegir(QComboBox* lista, const std::string& guardado)
{
    const QString texto = QString::fromStdString(guardado);
    for (int i = 0; i < lista->count(); ++i) {
        if (lista->itemText(i) == texto) {
            lista->setCurrentIndex(i);
            return;
        }
    }
    lista->setCurrentIndex(-1);
}

// Empty text when no entry is chosen, and that empty text is what Guardar then stores.
std::string Elegido(const QComboBox* lista)
{
    return lista->currentIndex() < 0 ? std::string() : lista->itemText(lista->currentIndex()).toStdString();
}

// The whole document is selected so the centred alignment is merged into every paragraph of the
// notice, not only the first.
void MostrarAviso(QTextEdit* aviso, const QString& texto)
{
    aviso->setPlainText(texto);
    QTextCursor cursor(aviso->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat formato;
    formato.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(formato);
    aviso->show();
}

} // namespace

VentanaAjustesFirmador::VentanaAjustesFirmador(Entorno& entorno, QWidget* padre)
    : QDialog(padre, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_entorno(entorno)
{
    setObjectName(QStringLiteral("FormAutoFirma"));
    setWindowTitle(QStringLiteral("Configuración Valores Autofirma"));

    CentrarAlMostrar(this);

    m_editCarpeta = NuevoEdit(this, QStringLiteral("Edit29"), QStringLiteral("Carpeta de instalación de AutoFirma"));
    m_editPrograma = NuevoEdit(this, QStringLiteral("Edit30"), QStringLiteral("Programa de AutoFirma"));
    m_botonBuscar = NuevoBoton(this, QStringLiteral("AdvSmoothButton2"),
        QStringLiteral("Indicar configuración AutoFirma"), iconos::Carpeta(), QSize(34, 34), QSize(26, 26));

    // The entries are the exact stored texts, because Elegir matches the stored string letter for
    // letter; a stored value outside these lists shows as blank.
    m_listaComando
        = Lista(this, QStringLiteral("ComboBox1"), {QStringLiteral("Sign -certgui"), QStringLiteral("Sign -gui")});
    m_listaFormato = Lista(this, QStringLiteral("ComboBox2"),
        {QStringLiteral("-format AUTO"), QStringLiteral("-format PADES"), QStringLiteral("-format FACTURAE"),
            QStringLiteral("-format CADES"), QStringLiteral("-format XADES"), QStringLiteral("-format OOXML"),
            QStringLiteral("-format ODF")});
    // How long the signer may take before it is stopped: the user needs time to choose a certificate and type
    // its password, a signer that hangs must not hold the window for ever.
    m_espera = NuevoControl<QSpinBox>(this, QStringLiteral("SpinEspera"), QStringLiteral("Espera máxima de AutoFirma"));
    // From one second up to a full day: 24 * 60 * 60 = 86400 seconds.
    m_espera->setRange(1, 24 * 60 * 60);
    m_espera->setSuffix(QStringLiteral(" s"));

    m_botonGuardar = NuevoBoton(this, QStringLiteral("AdvSmoothButton1"), QStringLiteral("Guardar Cambios"),
        iconos::Guardar(), QSize(44, 44), QSize(34, 34));
    m_botonCerrar = NuevoBoton(this, QStringLiteral("AdvSmoothButton3"), QStringLiteral("Cerrar"), iconos::Cerrar(),
        QSize(44, 44), QSize(34, 34));

    m_aviso = NuevoControl<QTextEdit>(this, QStringLiteral("RichEdit1"), QStringLiteral("Aviso de AutoFirma"));
    m_aviso->setReadOnly(true);
    m_aviso->setFocusPolicy(Qt::NoFocus);
    m_aviso->setFixedHeight(78);
    m_aviso->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_aviso->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    {
        QFont letra = m_aviso->font();
        letra.setBold(true);
        m_aviso->setFont(letra);
        QPalette colores = m_aviso->palette();
        colores.setColor(QPalette::Text, QColor(0xB0, 0x10, 0x10));
        m_aviso->setPalette(colores);
    }
    // Starts with the not-found text; LeerAjustes sets the text again whenever it decides to show
    // the notice.
    m_aviso->setPlainText(kAvisoNoDetectada);
    // The dialog keeps its size whether the notice shows or not.
    QSizePolicy reserva = m_aviso->sizePolicy();
    reserva.setRetainSizeWhenHidden(true);
    m_aviso->setSizePolicy(reserva);
    m_aviso->hide();

    // Rewritten by MostrarVia each time the folder text changes.
    m_etiquetaVia = new QLabel(this);
    m_etiquetaVia->setObjectName(QStringLiteral("LabelVia"));
    m_etiquetaVia->setWordWrap(true);
    {
        QFont letra = m_etiquetaVia->font();
        letra.setItalic(true);
        m_etiquetaVia->setFont(letra);
    }

    // A hidden helper that only collects installed program names for AutoFirmaDetectada; it is
    // never added to the layout.
    m_listaProgramas = new QListWidget(this);
    m_listaProgramas->setObjectName(QStringLiteral("ListBox1"));
    m_listaProgramas->hide();

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(12, 10, 12, 10);
    capa->setSpacing(4);

    capa->addWidget(Titulo(this, QStringLiteral("INSTALACIÓN AUTOFIRMA"), m_editCarpeta));
    auto* filaCarpeta = new QHBoxLayout;
    filaCarpeta->addWidget(m_editCarpeta, 1);
    filaCarpeta->addWidget(m_botonBuscar);
    capa->addLayout(filaCarpeta);
    auto* filaPrograma = new QHBoxLayout;
    filaPrograma->addWidget(m_editPrograma, 1);
    // Lines the program field up with the folder field, leaving the browse button's column free.
    filaPrograma->addSpacing(m_botonBuscar->width() + filaCarpeta->spacing());
    capa->addLayout(filaPrograma);
    capa->addSpacing(8);

    auto* listas = new QGridLayout;
    listas->setHorizontalSpacing(12);
    listas->setVerticalSpacing(4);
    listas->addWidget(Titulo(this, QStringLiteral("COMANDO AUTOFIRMA"), m_listaComando), 0, 0);
    listas->addWidget(m_listaComando, 1, 0);
    listas->addWidget(Titulo(this, QStringLiteral("FORMATO FIRMA"), m_listaFormato), 0, 1);
    listas->addWidget(m_listaFormato, 1, 1);
    listas->addWidget(Titulo(this, QStringLiteral("ESPERA MÁXIMA"), m_espera), 2, 0);
    listas->addWidget(m_espera, 3, 0);
    listas->setColumnStretch(0, 1);
    listas->setColumnStretch(1, 1);
    capa->addLayout(listas);
    capa->addSpacing(6);
    capa->addWidget(m_etiquetaVia);
    capa->addSpacing(4);

    auto* botones = new QHBoxLayout;
    botones->addWidget(m_botonGuardar);
    botones->addStretch();
    botones->addWidget(m_botonCerrar);
    capa->addLayout(botones);
    // The notice goes last in the layout, under the buttons.
    capa->addWidget(m_aviso);

    // The size is fixed, and because the notice keeps its room while hidden, showing it does not
    // move anything else.
    setFixedSize(440, 380);

    connect(m_botonGuardar, &QToolButton::clicked, this, &VentanaAjustesFirmador::Guardar);
    connect(m_botonBuscar, &QToolButton::clicked, this, &VentanaAjustesFirmador::ElegirPrograma);
    connect(m_botonCerrar, &QToolButton::clicked, this, &VentanaAjustesFirmador::Cerrar);
    // Each change of the folder text refreshes the line that describes the signing route.
    connect(m_editCarpeta, &QLineEdit::textChanged, this, &VentanaAjustesFirmador::MostrarVia);
}

VentanaAjustesFirmador::~VentanaAjustesFirmador() = default;

// The base event runs first; the settings are read only on the first show, so hiding and showing
// the dialog again keeps edits that were not saved.
void VentanaAjustesFirmador::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_mostrado) return;
    m_mostrado = true;
    LeerAjustes();
}

void VentanaAjustesFirmador::LeerAjustes()
{
    const settings::AutoFirmaSettings ajustes = settings::LeerAutoFirma(m_entorno.Ubicaciones().ajustes);
    // Read before MostrarVia runs, because the route description takes the remembered certificate
    // into account.
    m_certificado = settings::LeerCertificado(m_entorno.Ubicaciones().ajustes);
    PonerTexto(m_editCarpeta, QString::fromStdString(ajustes.rutaPrograma));
    // Called directly so the label is right even when setting the folder text fires no change
    // signal.
    MostrarVia();
    PonerTexto(m_editPrograma, QString::fromStdString(ajustes.programa));
    // Kept beside the spin box so Guardar can tell whether the user changed the limit.
    m_esperaLeida = settings::LeerEsperaFirmador(
        m_entorno.Ubicaciones().ajustes, static_cast<int>(signing::kEsperaFirmador.count()));
    m_espera->setValue(m_esperaLeida);
    // A stored command or format that matches no entry leaves that list with nothing chosen.
    Elegir(m_listaComando, ajustes.comando);
    Elegir(m_listaFormato, ajustes.firma);
    // With a folder already stored, the notice stays hidden and the installed programs are not
    // listed.
    if (!m_editCarpeta->text().isEmpty()) return;

    // The search only chooses the notice; the user always points to the program.
    ListarProgramasInstalados(m_listaProgramas);
    std::vector<std::string> nombres;
    for (int i = 0; i < m_listaProgramas->count(); ++i)
        nombres.push_back(m_listaProgramas->item(i)->text().toStdString());
    MostrarAviso(m_aviso, signing::AutoFirmaDetectada(nombres) ? kAvisoIndicarRuta : kAvisoNoDetectada);
}

void VentanaAjustesFirmador::MostrarVia()
{
    // A default-built settings value with only the folder filled in: DescribirVia sees just what
    // the field holds, together with the remembered certificate.
    settings::AutoFirmaSettings ajustes;
    ajustes.rutaPrograma = m_editCarpeta->text().toStdString();
    m_etiquetaVia->setText(QString::fromStdString(signing::DescribirVia(ajustes, m_certificado)));
}

void VentanaAjustesFirmador::ListarProgramasInstalados(QListWidget* lista)
{
    QStringList nombres = m_entorno.ProgramasInstalados();
    nombres.sort();
    lista->addItems(nombres);
}

void VentanaAjustesFirmador::ElegirPrograma()
{
    const QString ruta = m_entorno.FicheroAbrir(this, {QStringLiteral("Todos los archivos (*)")}, 1);
    if (ruta.isEmpty()) return;
    const QFileInfo fichero(ruta);
    // QFileInfo::path() keeps no trailing separator, except for the root itself, which must stay a folder.
    PonerTexto(m_editCarpeta, QDir::toNativeSeparators(fichero.path()));
    // The program field gets the bare file name, and the folder field gets the file's directory in
    // the platform's separators.
    PonerTexto(m_editPrograma, fichero.fileName());
}

void VentanaAjustesFirmador::Guardar()
{
    const settings::AutoFirmaSettings ajustes {m_editCarpeta->text().toStdString(),
        m_editPrograma->text().toStdString(), Elegido(m_listaComando), Elegido(m_listaFormato)};
    std::string error;
    const std::filesystem::path carpeta = m_entorno.Ubicaciones().ajustes;
    // The limit is written only after the other settings were saved and only when it changed;
    // m_esperaLeida then takes the saved value, so a second Guardar does not write it again.
    bool guardado = settings::GuardarAutoFirma(carpeta, ajustes, error);
    if (guardado && m_espera->value() != m_esperaLeida) {
        guardado = settings::GuardarEsperaFirmador(carpeta, m_espera->value(), error);
        if (guardado) m_esperaLeida = m_espera->value();
    }
    // The error of whichever write failed is shown; a part already written stays written, and the
    // dialog stays open.
    if (!guardado) m_entorno.MostrarError(this, QStringLiteral("Brasvel"), QString::fromStdString(error));
}

void VentanaAjustesFirmador::Cerrar()
{
    // Closes without writing anything; Guardar is the only path that stores settings.
    reject();
}
