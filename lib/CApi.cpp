// The C calls over the converter: no exception leaves them.
#include <new>
#include <span>

#include "include/ziqiao.h"
#include "lib/Converter.h"

// The opaque type behind the header's typedef. It holds the converter by value, so one new in
// ziqiao_open and one delete in ziqiao_close cover both.
struct ziqiao_converter {
    explicit ziqiao_converter(const ziqiao::lib::Settings& settings) : converter(settings) {}
    ziqiao::lib::Converter converter;
};

namespace {

// Runs `call`, turning what it throws into a status.
template <typename Call>
int Guarded(Call call) {
    // A C caller cannot catch a C++ exception, so none may pass this frame. Running out of memory
    // has its own status; whatever else is thrown becomes ZIQIAO_FAILED.
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return ZIQIAO_NO_MEMORY;
    } catch (...) {
        return ZIQIAO_FAILED;
    }
}

// Passes on a view without copying: the bytes stay in the converter's output buffer.
void Hand(std::span<const unsigned char> bytes, const unsigned char** out, size_t* size) {
    *out = bytes.data();
    *size = bytes.size();
}

}  // namespace

extern "C" {

ZIQIAO_API const char* ziqiao_version(void) { return ZIQIAO_VERSION; }

ZIQIAO_API const char* ziqiao_status_message(int status) {
    // The argument is a plain int, so a caller may pass a number that is no ziqiao_status; the
    // default branch answers it.
    switch (status) {
        case ZIQIAO_OK:
            return "success";
        case ZIQIAO_REFUSED:
            return "the input is not text of its set";
        case ZIQIAO_LOST:
            return "characters were lost to the filler";
        case ZIQIAO_INVALID_ARGUMENT:
            return "invalid argument";
        case ZIQIAO_UNKNOWN_SET:
            return "unknown set name";
        case ZIQIAO_UNSUPPORTED:
            return "these options do not convert together";
        case ZIQIAO_NO_MEMORY:
            return "out of memory";
        case ZIQIAO_FINISHED:
            return "the converter has finished";
        case ZIQIAO_NO_TABLES:
            return "the code tables cannot be read";
        case ZIQIAO_FAILED:
            return "internal failure";
        default:
            return "unknown status";
    }
}

ZIQIAO_API int ziqiao_open(ziqiao_converter** out, const char* from, const char* to,
                           const char* script, unsigned flags, const char* region) {
    if (out == nullptr) return ZIQIAO_INVALID_ARGUMENT;
    *out = nullptr;
    return Guarded([&] {
        ziqiao::lib::Settings settings;
        // The arguments are read before the converter is made, so a wrong one returns with *out
        // still null and nothing to free.
        if (const int status = ziqiao::lib::ReadSettings(from, to, script, flags, region, settings);
            status != ZIQIAO_OK)
            return status;
        auto* made = new ziqiao_converter(settings);
        if (const int status = made->converter.Open(); status != ZIQIAO_OK) {
            delete made;
            return status;
        }
        *out = made;
        // The cast keeps the lambda's return type int on each path; a bare enumerator would be
        // deduced as ziqiao_status and would not compile beside the int returns.
        return static_cast<int>(ZIQIAO_OK);
    });
}

ZIQIAO_API int ziqiao_set_callback(ziqiao_converter* converter, ziqiao_place_callback callback,
                                   void* user) {
    if (converter == nullptr) return ZIQIAO_INVALID_ARGUMENT;
    // Told of every place or of none.
    if (converter->converter.Fed()) return ZIQIAO_INVALID_ARGUMENT;
    converter->converter.SetCallback(callback, user);
    return ZIQIAO_OK;
}

ZIQIAO_API int ziqiao_convert(ziqiao_converter* converter, const void* input, size_t size,
                              const unsigned char** out, size_t* out_size) {
    // A null input is accepted with size 0, which makes an empty piece.
    if (converter == nullptr || out == nullptr || out_size == nullptr ||
        (input == nullptr && size != 0))
        return ZIQIAO_INVALID_ARGUMENT;
    *out = nullptr;
    *out_size = 0;
    if (converter->converter.Finished()) return ZIQIAO_FINISHED;
    return Guarded([&] {
        // A refusal at the input's start does not show in this status: the call gives ZIQIAO_OK
        // with empty output, and ziqiao_finish brings ZIQIAO_REFUSED.
        Hand(converter->converter.Convert({static_cast<const unsigned char*>(input), size}), out,
             out_size);
        return static_cast<int>(ZIQIAO_OK);
    });
}

ZIQIAO_API int ziqiao_finish(ziqiao_converter* converter, const unsigned char** out,
                             size_t* out_size) {
    if (converter == nullptr || out == nullptr || out_size == nullptr)
        return ZIQIAO_INVALID_ARGUMENT;
    *out = nullptr;
    *out_size = 0;
    if (converter->converter.Finished()) return ZIQIAO_FINISHED;
    return Guarded([&] {
        int status = ZIQIAO_OK;
        // The output is handed over whatever status Finish sets, so a refused or lossy input still
        // gives the caller its last bytes.
        Hand(converter->converter.Finish(status), out, out_size);
        return status;
    });
}

ZIQIAO_API int ziqiao_get_counts(const ziqiao_converter* converter, ziqiao_counts* counts) {
    if (converter == nullptr || counts == nullptr) return ZIQIAO_INVALID_ARGUMENT;
    *counts = converter->converter.Counts();
    return ZIQIAO_OK;
}

ZIQIAO_API const char* ziqiao_message(const ziqiao_converter* converter) {
    return converter != nullptr ? converter->converter.Message().c_str() : "";
}

// The output buffer goes with the converter, so pointers from convert and finish end here.
ZIQIAO_API void ziqiao_close(ziqiao_converter* converter) { delete converter; }

}  // extern "C"
