#pragma once
// Pictures of the image buttons, drawn at run time so that the program needs no image files.

#include <QIcon>

namespace iconos {

QIcon Nueva(); // "Nueva factura"
QIcon Importar(); // "Capturar Datos"
QIcon Generar(); // "Generar Factura"
QIcon Firmar(); // "Firmar Factura"
QIcon Validar(); // "Validar"
QIcon Contacto(); // "Contacto"
QIcon Registro(); // "Datos de Registro"
QIcon Salir(); // "Salir / Cerrar Aplicación"
QIcon Aceptar(); // accept a dialog
QIcon Guardar(); // save in a dialog
QIcon Cerrar(); // close a dialog
QIcon Carpeta(); // browse for a file
QIcon Calendario(); // open a date box's calendar

} // namespace iconos
