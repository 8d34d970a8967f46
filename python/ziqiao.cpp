// The Python module ziqiao over libziqiao's C calls: bytes in, bytes out,
// a refusal or (under strict) a loss raised with its place.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>

#include "include/ziqiao.h"

namespace py = pybind11;

namespace {

// The module's exception classes, made once at import and kept for good.
PyObject* g_error = nullptr;
// Made with g_error as its base, as g_loss is, so Python code that catches ziqiao.Error catches
// both.
PyObject* g_refused = nullptr;
PyObject* g_loss = nullptr;

// Owns the strings that CString points into, so an Options has to live until ziqiao_open has
// returned.
struct Options {
    std::optional<std::string> script, from, to, region;
    unsigned flags = 0;
};

// The words argument is inverted on its way to the flags: words=True sets no bit, words=False sets
// ZIQIAO_CHARS. With the Python defaults flags stays 0.
Options MakeOptions(const std::optional<std::string>& script,
                    const std::optional<std::string>& from, const std::optional<std::string>& to,
                    bool words, bool force, bool strict, const std::optional<std::string>& region,
                    bool phrases) {
    Options o{script, from, to, region, 0};
    if (!words) o.flags |= ZIQIAO_CHARS;
    if (force) o.flags |= ZIQIAO_FORCE;
    if (strict) o.flags |= ZIQIAO_STRICT;
    if (phrases) o.flags |= ZIQIAO_PHRASES;
    return o;
}

// Borrows from s, so the pointer is good only while s lives unchanged. None becomes null, but an
// empty string stays a non-null pointer to "", and the C call can tell the two apart.
const char* CString(const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; }

// A status that is no outcome of the input: the caller's mistake, or memory.
[[noreturn]] void RaiseStatus(int status, const std::string& what) {
    const std::string text = what + ": " + ziqiao_status_message(status);
    // pybind11 translates these C++ exceptions: bad_alloc becomes MemoryError, value_error
    // ValueError, runtime_error RuntimeError.
    if (status == ZIQIAO_NO_MEMORY) throw std::bad_alloc();
    if (status == ZIQIAO_INVALID_ARGUMENT || status == ZIQIAO_UNKNOWN_SET ||
        status == ZIQIAO_UNSUPPORTED)
        throw py::value_error(text);
    throw std::runtime_error(text);
}

// Both arms are wrapped in py::object because the conditional operator needs one common type.
py::object PlaceValue(bool known, std::uint64_t value) {
    return known ? py::object(py::int_(value)) : py::object(py::none());
}

// The first lost place, kept for LossError.
struct FirstLoss {
    bool seen = false;
    ziqiao_place place{};
};

// Runs inside library calls made with the GIL released, so it must touch no Python object. It
// copies the place by value and ignores the losses after the first.
void KeepFirstLoss(void* user, const ziqiao_place* place) {
    auto* first = static_cast<FirstLoss*>(user);
    if (place->kind == ZIQIAO_PLACE_LOST && !first->seen) {
        first->seen = true;
        first->place = *place;
    }
}

// Owns one ziqiao_converter from open to close. A copy would close the same handle twice, and the
// callback holds the address of m_firstLoss, so the object can be neither copied nor moved.
class Converter {
public:
    explicit Converter(const Options& o) : m_strict((o.flags & ZIQIAO_STRICT) != 0) {
        // A missing script is passed as an empty string, while a missing from, to or region is
        // passed as null.
        const int status =
            ziqiao_open(&m_c, CString(o.from), CString(o.to), o.script ? o.script->c_str() : "",
                        o.flags, CString(o.region));
        // Throwing here means that no Converter exists without an opened handle.
        if (status != ZIQIAO_OK) RaiseStatus(status, "ziqiao.Converter");
        // Only strict needs a place of its loss: the callback costs speed.
        if (m_strict) ziqiao_set_callback(m_c, KeepFirstLoss, &m_firstLoss);
    }
    ~Converter() { ziqiao_close(m_c); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The library reads the chunk's bytes where they lie. That holds because Python bytes never
    // change and the argument keeps a reference for the whole call. The result is copied into a
    // new bytes object.
    py::bytes Convert(const py::bytes& chunk) {
        char* data = nullptr;
        Py_ssize_t size = 0;
        // Asking for the size lets zero bytes through, which UTF-16 text is full of; without it
        // Python raises an error at the first one.
        PyBytes_AsStringAndSize(chunk.ptr(), &data, &size);
        const unsigned char* out = nullptr;
        std::size_t n = 0;
        int status = ZIQIAO_OK;
        {
            // The GIL is released for the library call alone. The inner scope takes it back before
            // an exception or a bytes object is made, since both need it.
            const py::gil_scoped_release unlocked;
            status = ziqiao_convert(m_c, data, static_cast<std::size_t>(size), &out, &n);
        }
        if (status != ZIQIAO_OK) RaiseStatus(status, "ziqiao.Converter.convert");
        return {reinterpret_cast<const char*>(out), n};
    }

    // Refusal and loss are turned into RefusedError and LossError here; Convert hands a status
    // other than ZIQIAO_OK to RaiseStatus.
    py::bytes Finish() {
        const unsigned char* out = nullptr;
        std::size_t n = 0;
        int status = ZIQIAO_OK;
        {
            const py::gil_scoped_release unlocked;
            status = ziqiao_finish(m_c, &out, &n);
        }
        // Copied before the status is looked at, because a refused or lossy finish still has
        // output, which Raise attaches to the error.
        py::bytes rest(reinterpret_cast<const char*>(out), n);
        // Has to come before the general test below, which would hand these two outcomes to
        // RaiseStatus as if they were the caller's mistake.
        if (status == ZIQIAO_REFUSED || status == ZIQIAO_LOST) Raise(status, rest);
        if (status != ZIQIAO_OK) RaiseStatus(status, "ziqiao.Converter.finish");
        return rest;
    }

    ziqiao_counts Counts() const {
        ziqiao_counts counts{};
        ziqiao_get_counts(m_c, &counts);
        return counts;
    }

private:
    // Builds the Python exception with its attributes. A refusal takes its place from the
    // library's counts, a loss from what KeepFirstLoss stored, as the two come by different ways.
    [[noreturn]] void Raise(int status, const py::bytes& rest) {
        const ziqiao_counts counts = Counts();
        const bool refused = status == ZIQIAO_REFUSED;
        PyObject* type = refused ? g_refused : g_loss;
        // Calls the exception class with the library's message. Borrowing adds a reference of its
        // own, so the global one survives this object.
        py::object error = py::reinterpret_borrow<py::object>(type)(ziqiao_message(m_c));
        const bool placed = refused ? counts.has_first != 0 : m_firstLoss.seen;
        const ziqiao_place& place = refused ? counts.first_refused : m_firstLoss.place;
        error.attr("line") = PlaceValue(placed, place.line);
        error.attr("column") = PlaceValue(placed, place.column);
        // A place of length 0 has no code to show, so code is None there even when line and column
        // are known.
        error.attr("code") = PlaceValue(placed && place.length > 0, place.code);
        // Character 0 stands for none. Otherwise the one code point goes through a u32string,
        // which gives a Python str of length 1 even beyond U+FFFF.
        error.attr("character") =
            place.character != 0 && placed
                ? py::object(py::str(py::cast(std::u32string(1, place.character))))
                : py::object(py::none());
        error.attr("lost") = counts.lost;
        error.attr("refused") = counts.refused;
        // Indexed by counts.refusal, so the order must match the library's numbers: 3 gives "utf-8
        // bom". A number outside 0 to 6 gives None, and a new entry needs the bound below raised
        // too.
        static const char* const kReasons[] = {"",           "codes",   "utf-8", "utf-8 bom",
                                               "utf-16 bom", "already", "no set"};
        error.attr("reason") = refused && counts.refusal >= 0 && counts.refusal <= 6
                                   ? py::object(py::str(kReasons[counts.refusal]))
                                   : py::object(py::none());
        // The rest of the output, for a caller who keeps it after all.
        error.attr("output") = rest;
        // The error must be set first: error_already_set takes the pending Python error when it is
        // constructed.
        PyErr_SetObject(type, error.ptr());
        throw py::error_already_set();
    }

    ziqiao_converter* m_c = nullptr;
    bool m_strict;
    FirstLoss m_firstLoss;
};

// Python needs the dotted name to set the class's module, so "Error" is passed as "ziqiao.Error".
// The module attribute takes a reference of its own beside the returned one.
PyObject* NewError(py::module_& m, const char* name, PyObject* base, const char* doc) {
    const std::string full = std::string("ziqiao.") + name;
    PyObject* type = PyErr_NewExceptionWithDoc(full.c_str(), doc, base, nullptr);
    if (type == nullptr) throw py::error_already_set();
    m.attr(name) = py::reinterpret_borrow<py::object>(type);
    return type;  // the new reference is the module's for good
}

}  // namespace

PYBIND11_MODULE(ziqiao, m) {
    m.doc() =
        "Chinese text between traditional and simplified characters and between BIG5, "
        "GB2312, GBK, GB18030 and Unicode, as ziqiao-cli converts it.";
    m.attr("__version__") = ziqiao_version();
    // Has to be made before the next two, which pass g_error as their base.
    g_error = NewError(m, "Error", PyExc_Exception, "An input ziqiao does not convert cleanly.");
    g_refused = NewError(m, "RefusedError", g_error,
                         "The input is not text of its set: .line, .column and .code name the "
                         "first place (None where the start as a whole was refused), .reason says "
                         "why, .output holds the end of the output converted as it came.");
    g_loss = NewError(m, "LossError", g_error,
                      "Under strict=True, characters became the output set's filler: .line, "
                      ".column, .code or .character name the first, .lost counts them, .output "
                      "holds the end of the output.");

    py::class_<Converter>(m, "Converter",
                          "A stream: convert(chunk) for each piece, cut anywhere, then finish(); "
                          "the bytes joined are those of convert() on the whole.")
        .def(py::init([](const std::optional<std::string>& script,
                         const std::optional<std::string>& from,
                         const std::optional<std::string>& to, bool words, bool force, bool strict,
                         const std::optional<std::string>& region, bool phrases) {
                 // pybind11 takes over the new object and deletes it with its Python owner. The
                 // temporary Options lives until the constructor has returned.
                 return new Converter(
                     MakeOptions(script, from, to, words, force, strict, region, phrases));
             }),
             py::arg("script") = "s", py::kw_only(), py::arg("from_") = py::none(),
             py::arg("to") = py::none(), py::arg("words") = true, py::arg("force") = false,
             py::arg("strict") = false, py::arg("region") = py::none(), py::arg("phrases") = false)
        .def("convert", &Converter::Convert, py::arg("chunk"),
             "The output finished so far; a code or word cut at the end, or the first MiB where "
             "the input's start is checked, waits for what follows.")
        .def("finish", &Converter::Finish,
             "The rest of the output; raises RefusedError, or LossError under strict=True.")
        .def_property_readonly("lost", [](const Converter& c) { return c.Counts().lost; })
        .def_property_readonly("refused", [](const Converter& c) { return c.Counts().refused; });

    m.def(
        "convert",
        [](const py::bytes& data, const std::optional<std::string>& script,
           const std::optional<std::string>& from, const std::optional<std::string>& to, bool words,
           bool force, bool strict, const std::optional<std::string>& region, bool phrases) {
            Converter converter(
                MakeOptions(script, from, to, words, force, strict, region, phrases));
            std::string out = converter.Convert(data);
            // Guards Finish alone, the call that raises errors with an output attribute. By then
            // the output of Convert is already in out.
            try {
                out += std::string(converter.Finish());
            } catch (py::error_already_set& e) {
                // Whole, the error's output is all of it.
                if (e.matches(g_error)) {
                    // Finish knows just its own part. If Convert gave "AB" and the error holds
                    // "C", the caller finds "ABC" in .output. The change is made on the exception
                    // object that is then rethrown.
                    const py::object rest = e.value().attr("output");
                    e.value().attr("output") = py::bytes(out + std::string(py::bytes(rest)));
                }
                throw;
            }
            return py::bytes(out);
        },
        py::arg("data"), py::arg("script") = "s", py::kw_only(), py::arg("from_") = py::none(),
        py::arg("to") = py::none(), py::arg("words") = true, py::arg("force") = false,
        py::arg("strict") = false, py::arg("region") = py::none(), py::arg("phrases") = false,
        "Converts data whole: script is \"s\" (to simplified), \"t\" (to traditional) or None "
        "(the encoding alone); from_ and to name the sets as ziqiao-cli's --from and --to; "
        "words=False converts character by character. Raises RefusedError for an input that is "
        "not text of its set (unless force=True), LossError under strict=True.");
}
