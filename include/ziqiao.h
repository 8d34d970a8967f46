/*
 * libziqiao: Chinese plain text between traditional and simplified
 * characters and between the legacy sets (BIG5, code page 950, Big5-HKSCS,
 * GB2312, GBK, GB18030) and UTF-8/UTF-16, exactly as ziqiao-cli converts it.
 *
 * For C and C++. Every call returns a status (ZIQIAO_OK or another
 * ziqiao_status); none throws, exits or aborts, and running out of memory is
 * ZIQIAO_NO_MEMORY (after which, as after ZIQIAO_FAILED, a converter may
 * only be closed). A converter is used by one thread at a time; different
 * converters may be used on different threads at once.
 *
 *     ziqiao_converter *c;
 *     if (ziqiao_open(&c, "big5", "gb2312", "s", 0, NULL) != ZIQIAO_OK) ...
 *     const unsigned char *out; size_t n;
 *     while (more input)
 *         if (ziqiao_convert(c, piece, size, &out, &n) == ZIQIAO_OK) write(out, n);
 *     int status = ziqiao_finish(c, &out, &n);   (the rest of the output)
 *     ziqiao_close(c);
 *
 * Link with `pkg-config --cflags --libs ziqiao`.
 */
#ifndef ZIQIAO_H
#define ZIQIAO_H

#include <stddef.h>
#include <stdint.h>

#if defined(ZIQIAO_BUILDING_LIBRARY) && defined(__GNUC__)
#define ZIQIAO_API __attribute__((visibility("default")))
#else
#define ZIQIAO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef enum ziqiao_status {
    ZIQIAO_OK = 0,
    /* The input is not text of its set: bytes that are no code of it, or a
     * start that reads as UTF-8, a byte-order mark, or text already in the
     * output set (ziqiao_counts says which, and where). Only from
     * ziqiao_finish, and never under ZIQIAO_FORCE. */
    ZIQIAO_REFUSED = 1,
    /* Under ZIQIAO_STRICT, characters became the output set's filler. Only
     * from ziqiao_finish; the output is whole. */
    ZIQIAO_LOST = 2,
    ZIQIAO_INVALID_ARGUMENT = 3, /* a null pointer, an unknown flag or script */
    ZIQIAO_UNKNOWN_SET = 4,      /* a set name ziqiao-cli's --from and --to do not take */
    ZIQIAO_UNSUPPORTED = 5,      /* options ziqiao-cli does not convert together either */
    ZIQIAO_NO_MEMORY = 6,
    ZIQIAO_FINISHED = 7,  /* a convert or finish after ziqiao_finish */
    ZIQIAO_NO_TABLES = 8, /* the linked-in code tables could not be read */
    ZIQIAO_FAILED = 9     /* an internal failure; the converter may only be closed */
} ziqiao_status;

/* Flags of ziqiao_open, or-ed. */
#define ZIQIAO_CHARS 0x1u   /* character by character, as the window; else by words */
#define ZIQIAO_FORCE 0x2u   /* convert what is not text of the source set, without refusing */
#define ZIQIAO_STRICT 0x4u  /* a character lost to the filler makes finish ZIQIAO_LOST */
#define ZIQIAO_PHRASES 0x8u /* Taiwan's vocabulary too (软件 <-> 軟體) */

/* Why an input was refused, in ziqiao_counts.refusal. */
typedef enum ziqiao_refusal {
    ZIQIAO_REFUSAL_NONE = 0,
    ZIQIAO_REFUSAL_CODES = 1,     /* bytes that are no code of the source set */
    ZIQIAO_REFUSAL_UTF8 = 2,      /* it reads as UTF-8 and not as the source set */
    ZIQIAO_REFUSAL_UTF8_BOM = 3,  /* it starts with a UTF-8 byte-order mark */
    ZIQIAO_REFUSAL_UTF16_BOM = 4, /* it starts with a UTF-16 byte-order mark */
    ZIQIAO_REFUSAL_ALREADY = 5,   /* it reads as text of the output set already */
    ZIQIAO_REFUSAL_NO_SET = 6     /* "auto": no set, or two alike, read it */
} ziqiao_refusal;

typedef enum ziqiao_place_kind {
    ZIQIAO_PLACE_LOST = 0,   /* a character the output set cannot write: its filler */
    ZIQIAO_PLACE_REFUSED = 1 /* bytes that are no code of the source set */
} ziqiao_place_kind;

/* A place of the input, as ziqiao-cli --report names it. */
typedef struct ziqiao_place {
    int kind;           /* a ziqiao_place_kind */
    uint64_t line;      /* from 1; a line ends at a line feed */
    uint64_t column;    /* from 1: in bytes between BIG5 and GB2312, else in characters */
    uint32_t code;      /* the source's bytes there, the first highest; 0 where not known */
    unsigned length;    /* how many bytes `code` holds; 0 where not known */
    uint32_t character; /* a lost character's Unicode value; 0 where not known */
} ziqiao_place;

typedef struct ziqiao_counts {
    uint64_t lost;    /* characters written as the filler */
    uint64_t refused; /* places that are no code of the source set; between BIG5 and
                         GB2312, ZIQIAO_FORCE skips their check, and none are counted */
    int refusal;      /* a ziqiao_refusal: why the input was refused, once finish or
                         the check of its start says so */
    int has_first;    /* whether first_refused holds a place */
    ziqiao_place first_refused;
    const char* from; /* the set read, as iconv names it ("auto" until it is found) */
    const char* to;   /* the set written */
} ziqiao_counts;

typedef struct ziqiao_converter ziqiao_converter;

/* Called for each lost character and each refused place (each kind in the
 * order of the input) from within ziqiao_convert and ziqiao_finish, as
 * ziqiao-cli --report lists them. It must not throw, nor call the same
 * converter. */
typedef void (*ziqiao_place_callback)(void* user, const ziqiao_place* place);

/* "1.0.0.1": the library's version. */
ZIQIAO_API const char* ziqiao_version(void);

/* A sentence in English for a status: "the input is not text of its set". */
ZIQIAO_API const char* ziqiao_status_message(int status);

/* Opens a converter into *out (NULL on failure).
 * from, to: set names as ziqiao-cli's --from and --to take them, in any case
 *   ("big5", "cp950", "big5-hkscs", "gb2312", "gbk", "gb18030", "utf-8",
 *   "utf-16" and iconv's aliases); from may be "auto" (the set found from
 *   the first MiB). NULL for the default: with script "s" BIG5 to GB2312,
 *   with "t" GB2312 to BIG5; a Unicode from gives its own encoding back.
 *   Without a script both are needed.
 * script: "s" (to simplified), "t" (to traditional), or NULL or "" for the
 *   encoding alone.
 * flags: ZIQIAO_CHARS, ZIQIAO_FORCE, ZIQIAO_STRICT, ZIQIAO_PHRASES.
 * region: whose forms words take, "tw", "hk", "cn" or "standard"; NULL for
 *   the reader's of the output set. Region and phrases convert by words
 *   only (else ZIQIAO_UNSUPPORTED). */
ZIQIAO_API int ziqiao_open(ziqiao_converter** out, const char* from, const char* to,
                           const char* script, unsigned flags, const char* region);

/* Before the first ziqiao_convert: callback (NULL for none) is told of each
 * place. Costs some speed between BIG5 and GB2312. */
ZIQIAO_API int ziqiao_set_callback(ziqiao_converter* converter, ziqiao_place_callback callback,
                                   void* user);

/* Converts the next `size` bytes of the input, cut anywhere: the output of
 * all calls and of ziqiao_finish, joined, is the output of the whole input at
 * once. *out and *out_size receive the output finished so far, in memory the
 * converter owns (never NULL on ZIQIAO_OK), valid until its next call; it
 * may be empty, since a code, a word or (where the input's start is checked,
 * or its set found) up to its first MiB is held until the bytes after it
 * decide. */
ZIQIAO_API int ziqiao_convert(ziqiao_converter* converter, const void* input, size_t size,
                              const unsigned char** out, size_t* out_size);

/* The end of the input: the rest of the output, as ziqiao_convert gives it.
 * Gives ZIQIAO_REFUSED where the input is not text of its set; the output
 * handed out then is what ziqiao-cli writes to a stream it cannot take back,
 * the input converted as it came, and a caller that keeps nothing of a
 * refused input throws it away. A refusal found in the input's start comes
 * with no output at all: it was held. ZIQIAO_LOST under ZIQIAO_STRICT where
 * characters were lost. After it the converter converts nothing more. */
ZIQIAO_API int ziqiao_finish(ziqiao_converter* converter, const unsigned char** out,
                             size_t* out_size);

/* The counts so far (final after ziqiao_finish). */
ZIQIAO_API int ziqiao_get_counts(const ziqiao_converter* converter, ziqiao_counts* counts);

/* A sentence in English for the converter's refusal or loss, as ziqiao-cli
 * says it ("not clean BIG5: 2 places outside it, the first at line 1,
 * column 3 (0xE946)"); "" where there is none. Valid until the next call. */
ZIQIAO_API const char* ziqiao_message(const ziqiao_converter* converter);

/* Frees the converter; NULL is ignored. */
ZIQIAO_API void ziqiao_close(ziqiao_converter* converter);

#ifdef __cplusplus
}
#endif

#endif /* ZIQIAO_H */
