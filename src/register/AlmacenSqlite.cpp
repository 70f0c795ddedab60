// The register in one SQLite file: the only place that speaks SQL.

#include "register/Almacen.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace registro {
namespace {

// Run only on a file with no tables, inside one write transaction. The triggers make a record's
// content and the invoice text unchangeable, and forbid deleting records or invoices. Only a
// record's answer columns and an invoice's anulada flag can change. The partial index serves the
// pending-only queries.
constexpr const char* kEsquema = R"sql(
CREATE TABLE IF NOT EXISTS ajustes(clave TEXT PRIMARY KEY, valor TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS cola(clave TEXT PRIMARY KEY, valor TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS facturas(
    id INTEGER PRIMARY KEY,
    numserie TEXT NOT NULL UNIQUE,
    serie TEXT NOT NULL,
    numero TEXT NOT NULL,
    fecha TEXT NOT NULL,
    nif_comprador TEXT NOT NULL,
    nombre_comprador TEXT NOT NULL,
    base INTEGER NOT NULL,
    iva INTEGER NOT NULL,
    irpf INTEGER NOT NULL,
    total INTEGER NOT NULL,
    importe_total TEXT NOT NULL,
    anulada INTEGER NOT NULL DEFAULT 0);
-- The whole invoice apart, so that lists and checks read only the short rows above.
CREATE TABLE IF NOT EXISTS facturas_datos(
    factura INTEGER PRIMARY KEY REFERENCES facturas(id),
    datos TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS facturas_serie ON facturas(serie, id);
CREATE INDEX IF NOT EXISTS facturas_fecha ON facturas(fecha);
-- AUTOINCREMENT: the number of a record taken away is never given to another, so the gap stays.
CREATE TABLE IF NOT EXISTS registros(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    tipo TEXT NOT NULL,
    nif TEXT NOT NULL,
    numserie TEXT NOT NULL,
    fecha TEXT NOT NULL,
    huella TEXT NOT NULL,
    huella_anterior TEXT NOT NULL,
    xml TEXT NOT NULL,
    estado TEXT NOT NULL DEFAULT '',
    codigo TEXT NOT NULL DEFAULT '',
    descripcion TEXT NOT NULL DEFAULT '',
    csv TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS registros_pendientes ON registros(id) WHERE estado = '';
CREATE TRIGGER IF NOT EXISTS registros_inmutables
    BEFORE UPDATE OF tipo, nif, numserie, fecha, huella, huella_anterior, xml ON registros
    BEGIN SELECT RAISE(ABORT, 'un registro de facturación no se modifica'); END;
CREATE TRIGGER IF NOT EXISTS registros_sin_borrado BEFORE DELETE ON registros
    BEGIN SELECT RAISE(ABORT, 'un registro de facturación no se borra'); END;
CREATE TRIGGER IF NOT EXISTS facturas_sin_borrado BEFORE DELETE ON facturas
    BEGIN SELECT RAISE(ABORT, 'una factura emitida no se borra'); END;
CREATE TRIGGER IF NOT EXISTS datos_inmutables BEFORE UPDATE ON facturas_datos
    BEGIN SELECT RAISE(ABORT, 'una factura emitida no se modifica'); END;
)sql";

// With the 8192-byte pages of a new file, 64 pages is 512 kB of log.
constexpr int kPaginasAntesDeVaciar = 64;

// SQLite calls this after each commit in WAL mode, passing the log's page count. Returning
// SQLITE_OK keeps the committing statement from reporting an error when the checkpoint fails.
int VaciarRegistroDeCambios(void*, sqlite3* db, const char*, int paginas)
{
    // A failure (another program reading) leaves the log for a later commit; the data is safe either way.
    if (paginas >= kPaginasAntesDeVaciar)
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    return SQLITE_OK;
}

// Owns one prepared statement and finalizes it on destruction. Every SQLite failure becomes an
// ErrorRegistro through Lanzar. It keeps a reference to the caller's path string, which must
// outlive it; here that is always the store's own m_ruta.
class Sentencia
{
public:
    Sentencia(sqlite3* db, const char* sql, const std::string& ruta)
        : m_db(db)
        , m_ruta(ruta)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr) != SQLITE_OK) Fallo();
    }
    ~Sentencia()
    {
        sqlite3_finalize(m_st);
    }
    Sentencia(const Sentencia&) = delete;
    Sentencia& operator=(const Sentencia&) = delete;

    Sentencia& Texto(int i, std::string_view v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may point at a temporary. The
        // explicit length means the view need not end in NUL.
        sqlite3_bind_text(m_st, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Sentencia& Entero(int i, std::int64_t v)
    {
        sqlite3_bind_int64(m_st, i, v);
        return *this;
    }
    // True while there is a row.
    bool Paso()
    {
        // Any code other than ROW or DONE throws, so callers treat false only as "no more rows".
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Fallo();
        return false;
    }
    std::string Col(int i) const
    {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(m_st, i));
        // Text is read before its byte count so the length matches the converted text; a NULL
        // column gives an empty string.
        return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(m_st, i))) : std::string();
    }
    std::int64_t ColEntero(int i) const
    {
        return sqlite3_column_int64(m_st, i);
    }
    sqlite3_stmt* Crudo() const
    {
        return m_st;
    }

    [[noreturn]] void Fallo() const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_st = nullptr;
    const std::string& m_ruta;
};

// An exclusive lock on a folder, held while the object lives (and dropped by the system if the process dies).
class CandadoCarpeta
{
public:
    CandadoCarpeta() = default;
    CandadoCarpeta(const CandadoCarpeta&) = delete;
    CandadoCarpeta& operator=(const CandadoCarpeta&) = delete;
    ~CandadoCarpeta()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    void Tomar(const std::filesystem::path& carpeta)
    {
        // If the folder cannot be opened, no lock is taken and opening goes on without one.
        m_fd = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) { }
    }

private:
    int m_fd = -1;
};

[[noreturn]] void Lanzar(sqlite3* db, const std::string& ruta)
{
    // Extended codes are on, so the low byte gives the primary code; a BUSY variant, for example,
    // still reads as SQLITE_BUSY.
    const int rc = sqlite3_extended_errcode(db) & 0xFF;
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw ErrorRegistro("El registro de facturas " + ruta
            + " está en uso por otro programa y no ha quedado libre. No se ha hecho nada; inténtelo de nuevo.");
    if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT)
        throw ErrorRegistro("El fichero " + ruta + " no es un registro de facturas válido.");
    if (rc == SQLITE_FULL) throw ErrorRegistro("No queda espacio en el disco del registro de facturas " + ruta + ".");
    throw ErrorRegistro("Error del registro de facturas " + ruta + ": " + sqlite3_errmsg(db));
}

void Sentencia::Fallo() const
{
    Lanzar(m_db, m_ruta);
}

// Column positions follow kColumnasFactura, plus column 13, which is the invoice text or an empty
// literal.
FilaFactura LeerFactura(const Sentencia& s, ConDatos datos)
{
    FilaFactura f;
    f.id = s.ColEntero(0);
    f.numSerie = s.Col(1);
    f.serie = s.Col(2);
    f.numero = s.Col(3);
    f.fecha = s.Col(4);
    f.nifComprador = s.Col(5);
    f.nombreComprador = s.Col(6);
    f.base = s.ColEntero(7);
    f.iva = s.ColEntero(8);
    f.irpf = s.ColEntero(9);
    f.total = s.ColEntero(10);
    f.importeTotal = s.Col(11);
    f.anulada = s.ColEntero(12) != 0;
    if (datos == ConDatos::Si) f.datos = s.Col(13);
    return f;
}

// Ends in a comma so each query appends a 14th column, either d.datos or '', keeping column 13
// present in every invoice query.
constexpr const char* kColumnasFactura = "id, numserie, serie, numero, fecha, nif_comprador, nombre_comprador, base, "
                                         "iva, irpf, total, importe_total, anulada, ";

FilaRegistro LeerRegistro(const Sentencia& s)
{
    FilaRegistro r;
    r.id = s.ColEntero(0);
    // Stored as the words "anulacion" or "alta"; any other text reads as Alta.
    r.tipo = s.Col(1) == "anulacion" ? TipoRegistro::Anulacion : TipoRegistro::Alta;
    r.nif = s.Col(2);
    r.numSerie = s.Col(3);
    r.fecha = s.Col(4);
    r.huella = s.Col(5);
    r.huellaAnterior = s.Col(6);
    r.xml = s.Col(7);
    r.estado = s.Col(8);
    r.codigo = s.Col(9);
    r.descripcion = s.Col(10);
    r.csv = s.Col(11);
    // Columns 12 and 13 come from the LEFT JOIN and are NULL when no invoice has that number,
    // which leaves importeFactura empty and ivaFactura at 0.
    if (sqlite3_column_type(s.Crudo(), 12) != SQLITE_NULL) {
        r.importeFactura = s.Col(12);
        r.ivaFactura = s.ColEntero(13);
    }
    return r;
}

// Ends in a space so callers can append WHERE or ORDER BY directly.
constexpr const char* kColumnasRegistro
    = "SELECT r.id, r.tipo, r.nif, r.numserie, r.fecha, r.huella, r.huella_anterior, r.xml, r.estado, r.codigo, "
      "r.descripcion, r.csv, f.importe_total, f.iva FROM registros r LEFT JOIN facturas f ON f.numserie = r.numserie ";

class AlmacenSqlite : public Almacen
{
public:
    AlmacenSqlite(const std::filesystem::path& ruta, bool crear, std::chrono::milliseconds espera)
        : m_ruta(ruta.string())
        , m_espera(espera)
    {
        std::error_code ec;
        bool existe = std::filesystem::exists(ruta, ec);
        // Two first issues at once would race to make the tables and turn the new file to WAL, and SQLite does not
        // wait while a file changes its journal; the folder's lock makes one opening wait for the other's.
        CandadoCarpeta candado;
        if (crear) {
            candado.Tomar(ruta.has_parent_path() ? ruta.parent_path() : std::filesystem::path("."));
            // Checked again after waiting for the lock, since the other opener may have created
            // the file meanwhile. The lock is held until the constructor returns.
            existe = std::filesystem::exists(ruta, ec);
        }
        // Without `crear`, a missing file is reported here with its own message; the open flags
        // below would not create it either.
        if (!existe && !crear) throw ErrorRegistro("No existe el registro de facturas " + m_ruta + ".");
        ComprobarSistemaDeFicheros(ruta);
        const int flags = SQLITE_OPEN_READWRITE | (crear ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(m_ruta.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
            // m_db is null only when SQLite could not allocate the connection; otherwise it holds
            // the reason and must still be closed.
            const std::string motivo = m_db ? sqlite3_errmsg(m_db) : "sin memoria";
            sqlite3_close(m_db);
            m_db = nullptr;
            throw ErrorRegistro("No se puede abrir el registro de facturas " + m_ruta + ": " + motivo + ".");
        }
        try {
            // Ordinary lock waits use the same limit as the waits coded here.
            sqlite3_busy_timeout(m_db, static_cast<int>(espera.count()));
            sqlite3_extended_result_codes(m_db, 1);
            // Each brasvel-cli run is short: a checkpoint at every close would double the syncs of an issue. The
            // log is instead emptied whole (TRUNCATE) once it holds a few dozen pages, so that the next run
            // never has to read a long log back when it opens the register.
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_wal_hook(m_db, VaciarRegistroDeCambios, nullptr);
            // A record's text takes some 2.5 kB: pages of 8 kB hold three of them where pages of 4 kB would hold
            // one and waste the rest, which a check reading them all would pay for. Only a new file takes it.
            if (!existe) Ejecutar("PRAGMA page_size=8192");
            // Two first issues at once: turning a new file to WAL wants it alone, and SQLite answers "busy" at
            // once instead of waiting, so the wait is ours.
            const auto hasta = std::chrono::steady_clock::now() + espera;
            // Retries only BUSY, sleeping 20 ms each time, until the deadline.
            while (sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_BUSY
                && std::chrono::steady_clock::now() < hasta)
                sqlite3_sleep(20);
            // Run once more through Ejecutar so that a failure, including a BUSY left after the
            // deadline, throws. If WAL is already set, this run changes nothing.
            Ejecutar("PRAGMA journal_mode=WAL");
            // Every commit is synced to disk before it returns.
            Ejecutar("PRAGMA synchronous=FULL");
            // Enforces that each facturas_datos row points at an existing invoice.
            Ejecutar("PRAGMA foreign_keys=ON");
            // A file with tables that are not ours is somebody else's database.
            Sentencia s(m_db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table'", m_ruta);
            s.Paso();
            const std::int64_t tablas = s.ColEntero(0);
            Sentencia t(m_db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'registros'", m_ruta);
            t.Paso();
            // Tables without 'registros' mean a foreign database. An empty file is accepted only
            // when creating.
            if (tablas > 0 && t.ColEntero(0) == 0)
                throw ErrorRegistro("El fichero " + m_ruta + " no es un registro de facturas de Brasvel.");
            if (tablas == 0) {
                if (!crear) throw ErrorRegistro("El fichero " + m_ruta + " no es un registro de facturas de Brasvel.");
                // The schema is made inside BEGIN IMMEDIATE and committed whole, so another opener
                // sees either no tables or all of them.
                ComenzarEscritura();
                // Another first issue may have made the tables while this one waited for the lock.
                Sentencia otra(m_db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table'", m_ruta);
                otra.Paso();
                if (otra.ColEntero(0) == 0) Ejecutar(kEsquema);
                Ejecutar("COMMIT");
            }
        } catch (...) {
            // A throwing constructor runs no destructor, so the connection is closed here. Closing
            // also drops any open transaction.
            sqlite3_close(m_db);
            throw;
        }
    }

    ~AlmacenSqlite() override
    {
        sqlite3_close(m_db);
    }

    std::optional<std::string> Ajuste(std::string_view clave) override
    {
        return Valor("SELECT valor FROM ajustes WHERE clave = ?1", clave);
    }
    void PonerAjuste(std::string_view clave, std::string_view valor) override
    {
        // INSERT OR REPLACE: a second value for the same key overwrites the first.
        Sentencia s(m_db, "INSERT OR REPLACE INTO ajustes(clave, valor) VALUES(?1, ?2)", m_ruta);
        s.Texto(1, clave).Texto(2, valor).Paso();
    }
    std::optional<std::string> ValorCola(std::string_view clave) override
    {
        return Valor("SELECT valor FROM cola WHERE clave = ?1", clave);
    }
    void PonerValorCola(std::string_view clave, std::string_view valor) override
    {
        Sentencia s(m_db, "INSERT OR REPLACE INTO cola(clave, valor) VALUES(?1, ?2)", m_ruta);
        s.Texto(1, clave).Texto(2, valor).Paso();
    }

    void Empezar() override
    {
        ComenzarEscritura();
    }
    void Confirmar() override
    {
        Ejecutar("COMMIT");
    }
    void Deshacer() noexcept override
    {
        // Checks for an open transaction first, so it can be called after a failed Empezar or a
        // Confirmar without error.
        if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    std::optional<FilaRegistro> UltimoRegistro() override
    {
        // The highest id is the end of the chain, since AUTOINCREMENT ids only grow.
        Sentencia s(m_db, (std::string(kColumnasRegistro) + "ORDER BY r.id DESC LIMIT 1").c_str(), m_ruta);
        if (!s.Paso()) return std::nullopt;
        return LeerRegistro(s);
    }

    std::optional<FilaFactura> Factura(std::string_view numSerie, ConDatos datos) override
    {
        // With ConDatos::Si the inner join leaves out an invoice that has no text row; with No, an
        // empty literal fills column 13.
        Sentencia s(m_db,
            (std::string("SELECT ") + kColumnasFactura
                + (datos == ConDatos::Si ? "d.datos FROM facturas JOIN facturas_datos d ON d.factura = id"
                                         : "'' FROM facturas")
                + " WHERE numserie = ?1")
                .c_str(),
            m_ruta);
        s.Texto(1, numSerie);
        if (!s.Paso()) return std::nullopt;
        return LeerFactura(s, datos);
    }

    std::optional<FilaFactura> UltimaDeSerie(std::string_view serie) override
    {
        Sentencia s(m_db,
            (std::string("SELECT ") + kColumnasFactura + "'' FROM facturas WHERE serie = ?1 ORDER BY id DESC LIMIT 1")
                .c_str(),
            m_ruta);
        s.Texto(1, serie);
        if (!s.Paso()) return std::nullopt;
        return LeerFactura(s, ConDatos::No);
    }

    std::int64_t AnadirFactura(const FilaFactura& f) override
    {
        // A duplicate numserie breaks the UNIQUE rule and throws. The two inserts stay together
        // only inside an Empezar–Confirmar transaction.
        Sentencia s(m_db,
            "INSERT INTO facturas(numserie, serie, numero, fecha, nif_comprador, nombre_comprador, base, iva, irpf, "
            "total, importe_total, anulada) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
            m_ruta);
        s.Texto(1, f.numSerie).Texto(2, f.serie).Texto(3, f.numero).Texto(4, f.fecha).Texto(5, f.nifComprador);
        s.Texto(6, f.nombreComprador).Entero(7, f.base).Entero(8, f.iva).Entero(9, f.irpf).Entero(10, f.total);
        s.Texto(11, f.importeTotal).Entero(12, f.anulada ? 1 : 0);
        s.Paso();
        // The id of the row just inserted on this connection becomes the key of its text row.
        const std::int64_t id = sqlite3_last_insert_rowid(m_db);
        Sentencia d(m_db, "INSERT INTO facturas_datos(factura, datos) VALUES(?1, ?2)", m_ruta);
        d.Entero(1, id).Texto(2, f.datos).Paso();
        return id;
    }

    std::int64_t AnadirRegistro(const FilaRegistro& r) override
    {
        Sentencia s(m_db,
            "INSERT INTO registros(tipo, nif, numserie, fecha, huella, huella_anterior, xml) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
            m_ruta);
        // The answer columns take their '' defaults, so every new record starts out pending.
        s.Texto(1, r.tipo == TipoRegistro::Anulacion ? "anulacion" : "alta").Texto(2, r.nif).Texto(3, r.numSerie);
        s.Texto(4, r.fecha).Texto(5, r.huella).Texto(6, r.huellaAnterior).Texto(7, r.xml);
        s.Paso();
        return sqlite3_last_insert_rowid(m_db);
    }

    void MarcarAnulada(std::string_view numSerie) override
    {
        // A number with no invoice updates nothing and raises no error.
        Sentencia s(m_db, "UPDATE facturas SET anulada = 1 WHERE numserie = ?1", m_ruta);
        s.Texto(1, numSerie).Paso();
    }

    void RecorrerFacturas(std::string_view desde, std::string_view hasta, ConDatos datos,
        const std::function<bool(const FilaFactura&)>& f) override
    {
        // An empty bound drops that side of the range; with only `desde` set, every invoice from
        // that day on is listed. Text comparison works because dates are YYYY-MM-DD.
        std::string sql = std::string("SELECT ") + kColumnasFactura
            + (datos == ConDatos::Si ? "d.datos FROM facturas JOIN facturas_datos d ON d.factura = id"
                                     : "'' FROM facturas")
            + " WHERE (?1 = '' OR fecha >= ?1) AND (?2 = '' OR fecha <= ?2) ORDER BY id";
        Sentencia s(m_db, sql.c_str(), m_ruta);
        s.Texto(1, desde).Texto(2, hasta);
        // Stops as soon as the callback returns false; the statement is finalized on return.
        while (s.Paso())
            if (!f(LeerFactura(s, datos))) break;
    }

    void RecorrerRegistros(
        std::int64_t despuesDe, bool soloPendientes, const std::function<bool(const FilaRegistro&)>& f) override
    {
        // despuesDe 0 starts from the first record, since ids begin at 1. The pending filter
        // matches the partial index.
        const std::string sql = std::string(kColumnasRegistro) + "WHERE r.id > ?1"
            + (soloPendientes ? " AND r.estado = ''" : "") + " ORDER BY r.id";
        Sentencia s(m_db, sql.c_str(), m_ruta);
        s.Entero(1, despuesDe);
        while (s.Paso())
            if (!f(LeerRegistro(s))) break;
    }

    std::int64_t ContarRegistros(bool soloPendientes) override
    {
        Sentencia s(m_db,
            soloPendientes ? "SELECT count(*) FROM registros WHERE estado = ''" : "SELECT count(*) FROM registros",
            m_ruta);
        s.Paso();
        return s.ColEntero(0);
    }

    void GuardarRespuesta(std::int64_t id, std::string_view estado, std::string_view codigo,
        std::string_view descripcion, std::string_view csv) override
    {
        // Touches only the answer columns, which the immutability trigger allows; an unknown id
        // changes nothing.
        Sentencia s(
            m_db, "UPDATE registros SET estado = ?2, codigo = ?3, descripcion = ?4, csv = ?5 WHERE id = ?1", m_ruta);
        s.Entero(1, id).Texto(2, estado).Texto(3, codigo).Texto(4, descripcion).Texto(5, csv).Paso();
    }

    void CopiaSeguridad(const std::filesystem::path& destino) override
    {
        const std::string nombre = destino.string();
        std::error_code ec;
        // An existing destination is never overwritten.
        if (std::filesystem::exists(destino, ec))
            throw ErrorRegistro("Ya existe " + nombre + "; la copia de seguridad no sustituye ningún fichero.");
        sqlite3* copia = nullptr;
        if (sqlite3_open_v2(nombre.c_str(), &copia, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            const std::string motivo = copia ? sqlite3_errmsg(copia) : "sin memoria";
            sqlite3_close(copia);
            throw ErrorRegistro("No se puede crear la copia " + nombre + ": " + motivo + ".");
        }
        sqlite3_backup* b = sqlite3_backup_init(copia, "main", m_db, "main");
        int rc = SQLITE_OK;
        if (b) {
            // Page by page, so that other writers are held up only briefly; a write in between restarts it.
            do {
                // Copies 256 pages per step. BUSY or LOCKED waits 50 ms and retries; the loop ends
                // on DONE or on any other error.
                rc = sqlite3_backup_step(b, 256);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(50);
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            sqlite3_backup_finish(b);
        }
        // The reason is read before the copy's connection is closed.
        const std::string motivo = sqlite3_errmsg(copia);
        const bool bien = b && rc == SQLITE_DONE && sqlite3_errcode(copia) == SQLITE_OK;
        // The copy is a single file: no WAL beside it.
        if (bien) sqlite3_exec(copia, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        sqlite3_close(copia);
        if (!bien) {
            // A failed copy's partial file is removed before the error is thrown.
            std::filesystem::remove(destino, ec);
            throw ErrorRegistro("No se ha podido hacer la copia " + nombre + ": " + motivo + ".");
        }
    }

private:
    // The write lock before anything is read. SQLite may answer "busy" at once, without its own wait, when two
    // processes reach a new register together; the wait is then ours, up to the same limit.
    void ComenzarEscritura()
    {
        const auto hasta = std::chrono::steady_clock::now() + m_espera;
        // Retries only while the failure is BUSY and the deadline has not passed, sleeping 10 ms
        // between tries; anything else throws at once.
        while (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            if ((sqlite3_extended_errcode(m_db) & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= hasta)
                Lanzar(m_db, m_ruta);
            sqlite3_sleep(10);
        }
    }

    void Ejecutar(const char* sql)
    {
        // sqlite3_exec runs every statement in the text, which is how the whole schema goes in one
        // call.
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Lanzar(m_db, m_ruta);
    }

    std::optional<std::string> Valor(const char* sql, std::string_view clave)
    {
        Sentencia s(m_db, sql, m_ruta);
        s.Texto(1, clave);
        if (!s.Paso()) return std::nullopt;
        return s.Col(0);
    }

    void ComprobarSistemaDeFicheros(const std::filesystem::path& ruta)
    {
        std::filesystem::path carpeta = ruta.parent_path();
        if (carpeta.empty()) carpeta = ".";
        struct statfs fs
        {
        };
        if (::statfs(carpeta.c_str(), &fs) != 0) {
            // A missing folder is reported. Any other statfs failure skips the network check and
            // lets opening go on.
            if (errno == ENOENT)
                throw ErrorRegistro("No existe la carpeta del registro de facturas " + carpeta.string() + ".");
            return;
        }
        if (SistemaDeRed(static_cast<long>(fs.f_type)))
            throw ErrorRegistro("El registro de facturas " + m_ruta
                + " está en una carpeta de red. Allí el bloqueo del fichero no es fiable y dos puestos que lo "
                  "compartieran romperían la cadena de registros; guárdelo en un disco de este equipo.");
    }

    // Every Sentencia keeps a reference to this string, which stays valid because statements live
    // only within the store's own calls.
    std::string m_ruta;
    std::chrono::milliseconds m_espera;
    sqlite3* m_db = nullptr;
};

} // namespace

bool SistemaDeRed(long tipo)
{
    // Only the low 32 bits are compared, so a value from a signed or wider f_type still matches
    // its case.
    switch (static_cast<unsigned long>(tipo) & 0xFFFFFFFFul) {
    case 0x6969: // NFS
    case 0x517B: // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x564C: // NCP
    case 0x73757245: // Coda
    case 0x5346414F: // AFS
    case 0x00C36400: // Ceph
    case 0x47504653: // GPFS
    case 0x0BD00BD0: // Lustre
        return true;
    default:
        return false;
    }
}

std::unique_ptr<Almacen> AbrirAlmacenSqlite(
    const std::filesystem::path& ruta, bool crear, std::chrono::milliseconds espera)
{
    // Any failure to open or check the register surfaces as the constructor's ErrorRegistro.
    return std::make_unique<AlmacenSqlite>(ruta, crear, espera);
}

} // namespace registro
