#!/usr/bin/env bash
# The installed tree as a user meets it: `cmake --install` into a fresh prefix made read-only, HOME an empty folder.
# The program starts and saves its registration into ~/.config/brasvel/, brasvel-cli finds its schemas in
# share/brasvel, and a portable copy (a writable folder holding Registro.Ini) keeps everything in its folder.
# Usage: instalado.sh BUILD_FOLDER VERSION TEST_DATA PLUGIN_FOLDER
set -euo pipefail
BUILD=$1
VERSION=$2
DATOS=$3
PILOTO=$4

# Root writes anywhere, so as root the programs run as an unprivileged user for "read-only" to mean something;
# that user reaches only this folder, in /tmp, with its own copies of the plugin and the document checked.
COMO=()
if [ "$(id -u)" -eq 0 ]; then
    COMO=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    T=$(mktemp -d /tmp/brasvel-instalado-XXXXXX)
else
    T=$(mktemp -d "${TMPDIR:-/tmp}/brasvel-instalado-XXXXXX")
fi
trap 'chmod -R u+w "$T"; rm -rf "$T"' EXIT
chmod 755 "$T"
cp -r "$PILOTO" "$T/piloto"
PILOTO=$T/piloto
cp "$DATOS/check/ajena_sencilla.xml" "$T/"
fallos=0
falla() {
    echo "FALLO: $*" >&2
    fallos=$((fallos + 1))
}

cmake --install "$BUILD" --prefix "$T/usr" >/dev/null
# A stale Registro.Ini in a folder the user cannot write does not make the copy portable.
printf '[MISDATOS]\r\nPERSONA=J\r\nNOMBRE=No debe leerse\r\n' >"$T/usr/bin/Registro.Ini"
chmod -R a-w "$T/usr"

casa() {
    mkdir -p "$1"
    if [ "$(id -u)" -eq 0 ]; then chown 65534:65534 "$1"; fi
}
# Leaks are the other tests' business: in a sanitizer build the leak checker may not attach to a program run as
# another user.
como() { env -u XDG_CONFIG_HOME -u XDG_DATA_HOME ASAN_OPTIONS=detect_leaks=0 "$@"; }
programa() { # HOME, executable: starts it offscreen, registers a name through the windows, ends
    HOME=$1 QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$PILOTO" QT_QPA_GENERIC_PLUGINS=brasvelpiloto \
        como "${COMO[@]}" "$2" 2>"$T/programa.err" || { cat "$T/programa.err" >&2; return 1; }
}

# -- Installed: versions, paths in the help, schemas, the registration saved under HOME.
H="$T/casa"
casa "$H"
[ "$(HOME=$H como "${COMO[@]}" "$T/usr/bin/brasvel-cli" --version)" = "brasvel-cli $VERSION" ] || falla "brasvel-cli --version"
[ "$(HOME=$H como "${COMO[@]}" "$T/usr/bin/brasvel" --version)" = "brasvel $VERSION" ] || falla "brasvel --version"
ayuda=$(HOME=$H como "${COMO[@]}" "$T/usr/bin/brasvel-cli" --help)
grep -qxF "  $H/.config/brasvel" <<<"$ayuda" || falla "la ayuda no muestra la carpeta de ajustes: $ayuda"
grep -qxF "  $H/.local/share/brasvel/Facturas.db" <<<"$ayuda" || falla "la ayuda no muestra el registro"
HOME=$H como "${COMO[@]}" "$T/usr/bin/brasvel-cli" check "$T/ajena_sencilla.xml" >"$T/check.out" 2>&1 \
    || falla "check no encuentra sus esquemas: $(cat "$T/check.out")"
[ -f "$T/usr/share/brasvel/verifactu/SuministroLR.xsd" ] || falla "faltan los esquemas de verifactu"

programa "$H" "$T/usr/bin/brasvel" || falla "el programa instalado no guarda su registro"
grep -q '^NOMBRE=Talleres Instalados S.L.' "$H/.config/brasvel/Registro.Ini" 2>/dev/null \
    || falla "Registro.Ini no está en ~/.config/brasvel"
[ "$(stat -c %a "$H/.config/brasvel")" = 700 ] || falla "~/.config/brasvel no es sólo del usuario"
[ -d "$H/.config/brasvel/Importa" ] || falla "falta ~/.config/brasvel/Importa"
grep -q 'No debe leerse' "$H/.config/brasvel/Registro.Ini" && falla "se leyó el Registro.Ini de bin/"

# -- XDG_CONFIG_HOME set: the settings go there.
X="$T/casa-xdg"
casa "$X"
HOME=$X XDG_CONFIG_HOME=$X/conf ASAN_OPTIONS=detect_leaks=0 "${COMO[@]}" "$T/usr/bin/brasvel-cli" --help | grep -qxF "  $X/conf/brasvel" \
    || falla "no se sigue XDG_CONFIG_HOME"

# -- Portable: a writable copy holding Registro.Ini keeps using its own folder.
cp -r "$T/usr" "$T/usb"
chmod -R u+w "$T/usb"
printf '' >"$T/usb/bin/Registro.Ini"
if [ "$(id -u)" -eq 0 ]; then chown -R 65534:65534 "$T/usb"; fi
P="$T/casa-usb"
casa "$P"
programa "$P" "$T/usb/bin/brasvel" || falla "la copia portátil no guarda su registro"
grep -q '^NOMBRE=Talleres Instalados S.L.' "$T/usb/bin/Registro.Ini" || falla "la copia portátil no usa su carpeta"
[ -e "$P/.config/brasvel" ] && falla "la copia portátil escribió en ~/.config"
HOME=$P como "${COMO[@]}" "$T/usb/bin/brasvel-cli" --help | grep -qxF "  $T/usb/bin" \
    || falla "la ayuda de la copia portátil no muestra su carpeta"

if [ "$fallos" -gt 0 ]; then
    echo "0 passed, $fallos failed"
    exit 1
fi
echo "instalado: todo bien"
