/*
 * Edits the external signer's settings (folder, program file, command and signature format) and
 * stores them. The settings are read once on first show into the fields and the two lists. The
 * browse button splits a chosen file into folder and file name, and the save button writes the
 * four values back, reporting any write error. Whenever the folder text changes, a label is
 * redrawn to say which signing route that folder, together with the certificate file read on
 * opening, leads to. With no stored folder, installed programs are collected only to pick which of
 * two centred notices to show.
 */
#include "signing/ui/uAutoFirma.h"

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
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace {

// Shown when the search finds no signer; also placed in the notice by the constructor, though the
// notice starts hidden.
const QString kAvisoNoDetectada = QStringLiteral("NO SE HA DETECTADO AUTOFIRMA \n"
                                                 "Brasvel NECESITA AUTOFIRMA PARA FIRMAR \n"
                                                 "ELECTRONICAMENTE \n"
                                                 "LAS FACTURAS GENERADAS.");
const QString kAvisoIndicarRuta = QStringLiteral("Indica ruta de instalación de AutoFirma");

// Bold caption tied by setBuddy to the field it names.
QLabel* Titulo(QWidget* padre, const QString& texto, QWidget* companero)
{
    auto* l = new QLabel(texto, padre);
    QFont letra = l->font();
    letra.setBold(true);
    l->setFont(letra);
    l->setBuddy(companero);
    return l;
}

// Non-editable list that starts with no entry chosen (index -1), so a value never stored shows as
// unchosen instead of defaulting to the first entry.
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
    // Clears any earlier choice, so a stored value that matches no entry reads back empty through
    // Elegido.
    lista->setCurrentIndex(-1);
}

// Inverse of Elegir: an unchosen list gives an empty string, so saving without a choice stores
// nothing rather than the first entry.
std::string Elegido(const QComboBox* lista)
{
    return lista->currentIndex() < 0 ? std::string() : lista->itemText(lista->currentIndex()).toStdString();
}

// Alignment is merged over a whole-document selection after the text is set, so it reaches every
// block the new text created; the notice is then made visible.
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

// The flags leave only a title and a close button, with no minimize or maximize.
TFormAutoFirma::TFormAutoFirma(Entorno& entorno, QWidget* padre)
    : QDialog(padre, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_entorno(entorno)
{
    setObjectName(QStringLiteral("FormAutoFirma"));
    setWindowTitle(QStringLiteral("Configuración Valores Autofirma"));

    CentrarAlMostrar(this);

    Edit29 = NuevoEdit(this, QStringLiteral("Edit29"), QStringLiteral("Carpeta de instalación de AutoFirma"));
    Edit30 = NuevoEdit(this, QStringLiteral("Edit30"), QStringLiteral("Programa de AutoFirma"));
    AdvSmoothButton2 = NuevoBoton(this, QStringLiteral("AdvSmoothButton2"),
        QStringLiteral("Indicar configuración AutoFirma"), iconos::Carpeta(), QSize(34, 34), QSize(26, 26));

    // The entries are the literal argument strings that get stored; Elegir matches saved values
    // against this exact text, so rewording an entry makes earlier saved values show as unchosen.
    ComboBox1
        = Lista(this, QStringLiteral("ComboBox1"), {QStringLiteral("Sign -certgui"), QStringLiteral("Sign -gui")});
    ComboBox2 = Lista(this, QStringLiteral("ComboBox2"),
        {QStringLiteral("-format AUTO"), QStringLiteral("-format PADES"), QStringLiteral("-format FACTURAE"),
            QStringLiteral("-format CADES"), QStringLiteral("-format XADES"), QStringLiteral("-format OOXML"),
            QStringLiteral("-format ODF")});

    AdvSmoothButton1 = NuevoBoton(this, QStringLiteral("AdvSmoothButton1"), QStringLiteral("Guardar Cambios"),
        iconos::Guardar(), QSize(44, 44), QSize(34, 34));
    AdvSmoothButton3 = NuevoBoton(this, QStringLiteral("AdvSmoothButton3"), QStringLiteral("Cerrar"), iconos::Cerrar(),
        QSize(44, 44), QSize(34, 34));

    RichEdit1 = NuevoControl<QTextEdit>(this, QStringLiteral("RichEdit1"), QStringLiteral("Aviso de AutoFirma"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setFocusPolicy(Qt::NoFocus);
    // With a fixed height and both scroll bars off, a notice longer than fits would not scroll
    // into view.
    RichEdit1->setFixedHeight(78);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    {
        QFont letra = RichEdit1->font();
        letra.setBold(true);
        RichEdit1->setFont(letra);
        QPalette colores = RichEdit1->palette();
        colores.setColor(QPalette::Text, QColor(0xB0, 0x10, 0x10));
        RichEdit1->setPalette(colores);
    }
    RichEdit1->setPlainText(kAvisoNoDetectada);
    // The dialog keeps its size whether the notice shows or not.
    QSizePolicy reserva = RichEdit1->sizePolicy();
    reserva.setRetainSizeWhenHidden(true);
    RichEdit1->setSizePolicy(reserva);
    // Stays hidden unless FormShow finds no stored folder.
    RichEdit1->hide();

    LabelVia = new QLabel(this);
    LabelVia->setObjectName(QStringLiteral("LabelVia"));
    LabelVia->setWordWrap(true);
    {
        QFont letra = LabelVia->font();
        letra.setItalic(true);
        LabelVia->setFont(letra);
    }

    // Never placed in a layout and kept hidden; it only gathers program names for the search in
    // FormShow.
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->hide();

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(12, 10, 12, 10);
    capa->setSpacing(4);

    capa->addWidget(Titulo(this, QStringLiteral("INSTALACIÓN AUTOFIRMA"), Edit29));
    auto* filaCarpeta = new QHBoxLayout;
    filaCarpeta->addWidget(Edit29, 1);
    filaCarpeta->addWidget(AdvSmoothButton2);
    capa->addLayout(filaCarpeta);
    auto* filaPrograma = new QHBoxLayout;
    filaPrograma->addWidget(Edit30, 1);
    // Lines the program field up with the folder field, leaving the browse button's column free.
    filaPrograma->addSpacing(AdvSmoothButton2->width() + filaCarpeta->spacing());
    capa->addLayout(filaPrograma);
    capa->addSpacing(8);

    auto* listas = new QGridLayout;
    listas->setHorizontalSpacing(12);
    listas->setVerticalSpacing(4);
    listas->addWidget(Titulo(this, QStringLiteral("COMANDO AUTOFIRMA"), ComboBox1), 0, 0);
    listas->addWidget(ComboBox1, 1, 0);
    listas->addWidget(Titulo(this, QStringLiteral("FORMATO FIRMA"), ComboBox2), 0, 1);
    listas->addWidget(ComboBox2, 1, 1);
    listas->setColumnStretch(0, 1);
    listas->setColumnStretch(1, 1);
    capa->addLayout(listas);
    capa->addSpacing(6);
    capa->addWidget(LabelVia);
    capa->addSpacing(4);

    auto* botones = new QHBoxLayout;
    botones->addWidget(AdvSmoothButton1);
    botones->addStretch();
    botones->addWidget(AdvSmoothButton3);
    capa->addLayout(botones);
    capa->addWidget(RichEdit1);

    // Fixed size; because the hidden notice keeps its space, the layout is the same whether it
    // shows or not.
    setFixedSize(440, 330);

    connect(AdvSmoothButton1, &QToolButton::clicked, this, &TFormAutoFirma::AdvSmoothButton1Click);
    connect(AdvSmoothButton2, &QToolButton::clicked, this, &TFormAutoFirma::AdvSmoothButton2Click);
    connect(AdvSmoothButton3, &QToolButton::clicked, this, &TFormAutoFirma::AdvSmoothButton3Click);
    // Each change of the folder text redraws the route label.
    connect(Edit29, &QLineEdit::textChanged, this, &TFormAutoFirma::MostrarVia);
}

TFormAutoFirma::~TFormAutoFirma() = default;

// FormShow runs only on the first show, so reopening the same dialog keeps what the user typed
// instead of rereading the settings.
void TFormAutoFirma::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_mostrado) return;
    m_mostrado = true;
    FormShow();
}

void TFormAutoFirma::FormShow()
{
    const settings::AutoFirmaSettings ajustes = settings::LeerAutoFirma(m_entorno.Ubicaciones().ajustes);
    // Must be read before MostrarVia below, which uses it in the route description.
    m_certificado = settings::LeerCertificado(m_entorno.Ubicaciones().ajustes);
    PonerTexto(Edit29, QString::fromStdString(ajustes.rutaPrograma));
    // Called explicitly so the label reflects the stored folder and the certificate just read.
    MostrarVia();
    PonerTexto(Edit30, QString::fromStdString(ajustes.programa));
    Elegir(ComboBox1, ajustes.comando);
    Elegir(ComboBox2, ajustes.firma);
    // A stored folder means there is nothing to warn about, so the notice stays hidden and no
    // search is made.
    if (!Edit29->text().isEmpty()) return;

    // The search only chooses the notice; the user always points to the program.
    ListInstalledPrograms(ListBox1);
    // Names are copied out of the widget into plain strings for the detection test.
    std::vector<std::string> nombres;
    for (int i = 0; i < ListBox1->count(); ++i)
        nombres.push_back(ListBox1->item(i)->text().toStdString());
    MostrarAviso(RichEdit1, signing::AutoFirmaDetectada(nombres) ? kAvisoIndicarRuta : kAvisoNoDetectada);
}

// Only the folder is set in otherwise default settings, so the description depends on the folder
// and the certificate alone, never on the program, command or format fields.
void TFormAutoFirma::MostrarVia()
{
    settings::AutoFirmaSettings ajustes;
    ajustes.rutaPrograma = Edit29->text().toStdString();
    LabelVia->setText(QString::fromStdString(signing::DescribirVia(ajustes, m_certificado)));
}

// Appends without clearing; FormShow is guarded by m_mostrado, so this runs at most once per
// dialog and names are not doubled.
void TFormAutoFirma::ListInstalledPrograms(QListWidget* lista)
{
    QStringList nombres = m_entorno.ProgramasInstalados();
    nombres.sort();
    lista->addItems(nombres);
}

void TFormAutoFirma::AdvSmoothButton2Click()
{
    // Any file type may be picked; cancelling returns an empty path and leaves both fields as they
    // were.
    const QString ruta = m_entorno.FicheroAbrir(this, {QStringLiteral("Todos los archivos (*)")}, 1);
    if (ruta.isEmpty()) return;
    const QFileInfo fichero(ruta);
    // QFileInfo::path() keeps no trailing separator, except for the root itself, which must stay a folder.
    PonerTexto(Edit29, QDir::toNativeSeparators(fichero.path()));
    PonerTexto(Edit30, fichero.fileName());
}

void TFormAutoFirma::AdvSmoothButton1Click()
{
    // The order in the initializer (folder, program, command, format) must match the field order
    // of AutoFirmaSettings.
    const settings::AutoFirmaSettings ajustes {
        Edit29->text().toStdString(), Edit30->text().toStdString(), Elegido(ComboBox1), Elegido(ComboBox2)};
    std::string error;
    // On failure the dialog stays open with the typed values, so saving can be tried again;
    // success shows no message.
    if (!settings::GuardarAutoFirma(m_entorno.Ubicaciones().ajustes, ajustes, error))
        m_entorno.MostrarError(this, QStringLiteral("Brasvel"), QString::fromStdString(error));
}

void TFormAutoFirma::AdvSmoothButton3Click()
{
    // Closes without writing, so unsaved edits are dropped.
    reject();
}
