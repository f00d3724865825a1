// Each libzip function the client and its tools call, defined with the library's own declaration
// (a mismatch does not compile) and forwarding to the library's definition, looked up once.
#include "platform/resources/zip_library.h"

#include <zip.h>

// One entry for each function: return type, name, parameter list, argument names. The two lists
// stand in parentheses so that their commas do not split them into further macro arguments. For
// zip_fclose the entry supplies what is needed to define int zip_fclose(zip_file_t * a) and pass
// (a) on. The parameter letters mean nothing beyond their position, but both lists must use the
// same letters in the same order: two swapped arguments of compatible types would compile and
// reach libzip the wrong way round.
#define HM_ZIP_FUNCTIONS(X)                                                                                   \
    X(int, zip_close, (zip_t * a), (a))                                                                       \
    X(void, zip_discard, (zip_t * a), (a))                                                                    \
    X(void, zip_error_fini, (zip_error_t * a), (a))                                                           \
    X(void, zip_error_init, (zip_error_t * a), (a))                                                           \
    X(void, zip_error_init_with_code, (zip_error_t * a, int b), (a, b))                                       \
    X(const char*, zip_error_strerror, (zip_error_t * a), (a))                                                \
    X(int, zip_fclose, (zip_file_t * a), (a))                                                                 \
    X(zip_int64_t, zip_file_add, (zip_t * a, const char* b, zip_source_t* c, zip_flags_t d), (a, b, c, d))   \
    X(int, zip_file_set_external_attributes, (zip_t * a, zip_uint64_t b, zip_flags_t c, zip_uint8_t d, zip_uint32_t e), \
      (a, b, c, d, e))                                                                                        \
    X(int, zip_file_set_mtime, (zip_t * a, zip_uint64_t b, time_t c, zip_flags_t d), (a, b, c, d))            \
    X(const char*, zip_file_strerror, (zip_file_t * a), (a))                                                  \
    X(zip_file_t*, zip_fopen_index, (zip_t * a, zip_uint64_t b, zip_flags_t c), (a, b, c))                    \
    X(zip_int64_t, zip_fread, (zip_file_t * a, void* b, zip_uint64_t c), (a, b, c))                           \
    X(zip_int64_t, zip_get_num_entries, (zip_t * a, zip_flags_t b), (a, b))                                   \
    X(zip_t*, zip_open, (const char* a, int b, int* c), (a, b, c))                                            \
    X(zip_t*, zip_open_from_source, (zip_source_t * a, int b, zip_error_t* c), (a, b, c))                     \
    X(int, zip_set_file_compression, (zip_t * a, zip_uint64_t b, zip_int32_t c, zip_uint32_t d), (a, b, c, d)) \
    X(zip_source_t*, zip_source_buffer, (zip_t * a, const void* b, zip_uint64_t c, int d), (a, b, c, d))      \
    X(zip_source_t*, zip_source_buffer_create, (const void* a, zip_uint64_t b, int c, zip_error_t* d), (a, b, c, d)) \
    X(int, zip_source_close, (zip_source_t * a), (a))                                                         \
    X(void, zip_source_free, (zip_source_t * a), (a))                                                         \
    X(void, zip_source_keep, (zip_source_t * a), (a))                                                         \
    X(int, zip_source_open, (zip_source_t * a), (a))                                                          \
    X(zip_int64_t, zip_source_read, (zip_source_t * a, void* b, zip_uint64_t c), (a, b, c))                   \
    X(int, zip_stat, (zip_t * a, const char* b, zip_flags_t c, zip_stat_t* d), (a, b, c, d))                  \
    X(int, zip_stat_index, (zip_t * a, zip_uint64_t b, zip_flags_t c, zip_stat_t* d), (a, b, c, d))           \
    X(void, zip_stat_init, (zip_stat_t * a), (a))                                                             \
    X(const char*, zip_strerror, (zip_t * a), (a))

// Expands the list once and ties it to the accessor zipLibrary() that the header declares. It
// stands outside namespace hm because the functions in the list bear the global C names declared
// in zip.h. The 4 in the file name is the library's binary interface number: a libzip with another
// number is a different file name and is not found under this one, and the zip.h used for building
// has to belong to the same interface. A libzip function newly called by the client needs an entry
// in the list above.
HM_LIBRARY_ON_DEMAND(zipLibrary, "libzip.so.4", HM_ZIP_FUNCTIONS)
