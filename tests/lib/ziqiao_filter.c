/* A C caller of the installed library: standard input converted to standard
 * output in pieces of odd sizes, its places and counts on standard error.
 *   ziqiao_filter SCRIPT FROM TO [chars] [force] [strict]   ("-" for none)
 * Exits with ziqiao-cli's status for the outcome: 0, 3 (lost under strict),
 * 4 (refused), 2 for anything else. */
#include <stdio.h>
#include <string.h>
#include <ziqiao.h>

static const char* Arg(const char* arg) { return strcmp(arg, "-") == 0 ? NULL : arg; }

static void Tell(void* user, const ziqiao_place* place) {
    (void)user;
    fprintf(stderr, "%llu:%llu %s 0x%X U+%04X\n", (unsigned long long)place->line,
            (unsigned long long)place->column,
            place->kind == ZIQIAO_PLACE_LOST ? "lost" : "refused", (unsigned)place->code,
            (unsigned)place->character);
}

int main(int argc, char** argv) {
    unsigned flags = 0;
    int i;
    ziqiao_converter* c = NULL;
    static unsigned char buffer[4093];
    const unsigned char* out;
    size_t n, got;
    int status;
    ziqiao_counts counts;
    if (argc < 4) return 2;
    for (i = 4; i < argc; ++i) {
        if (strcmp(argv[i], "chars") == 0) flags |= ZIQIAO_CHARS;
        if (strcmp(argv[i], "force") == 0) flags |= ZIQIAO_FORCE;
        if (strcmp(argv[i], "strict") == 0) flags |= ZIQIAO_STRICT;
    }
    status = ziqiao_open(&c, Arg(argv[2]), Arg(argv[3]), Arg(argv[1]), flags, NULL);
    if (status != ZIQIAO_OK) {
        fprintf(stderr, "open: %s\n", ziqiao_status_message(status));
        return 2;
    }
    ziqiao_set_callback(c, Tell, NULL);
    while ((got = fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        if (ziqiao_convert(c, buffer, got, &out, &n) != ZIQIAO_OK) return 2;
        /* An empty output may come as a null pointer, which fwrite must not get. */
        if (n > 0) fwrite(out, 1, n, stdout);
    }
    status = ziqiao_finish(c, &out, &n);
    if (n > 0) fwrite(out, 1, n, stdout);
    ziqiao_get_counts(c, &counts);
    fprintf(stderr, "version %s: %s to %s, %llu lost, %llu refused: %s\n", ziqiao_version(),
            counts.from, counts.to, (unsigned long long)counts.lost,
            (unsigned long long)counts.refused, ziqiao_message(c));
    ziqiao_close(c);
    return status == ZIQIAO_OK ? 0 : status == ZIQIAO_LOST ? 3 : status == ZIQIAO_REFUSED ? 4 : 2;
}
