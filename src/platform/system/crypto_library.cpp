// Each OpenSSL function the client calls, defined with the library's own declaration (a mismatch
// does not compile) and forwarding to the library's definition, looked up once.
#include "platform/system/crypto_library.h"

// The direct SHA-256 routine that signature.cpp uses is one that OpenSSL 3 keeps but marks as old.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/sha.h>

// Each row holds a return type, a name, the parameters with their types, and the bare arguments
// for the forwarded call. The parentheses round the last two keep their commas from splitting the
// row, so a function without parameters still needs (void) and (). The arguments must repeat the
// parameters in order: in EVP_DigestVerify both siglen and tbslen are size_t, so swapping them
// would compile and pass wrong lengths. An OpenSSL function newly called in md5.cpp or
// signature.cpp needs a row here too.
#define HM_CRYPTO_FUNCTIONS(X)                                                                               \
    X(EVP_MD_CTX*, EVP_MD_CTX_new, (void), ())                                                               \
    X(void, EVP_MD_CTX_free, (EVP_MD_CTX * ctx), (ctx))                                                      \
    X(int, EVP_DigestInit_ex, (EVP_MD_CTX * ctx, const EVP_MD* type, ENGINE* impl), (ctx, type, impl))       \
    X(int, EVP_DigestUpdate, (EVP_MD_CTX * ctx, const void* d, size_t cnt), (ctx, d, cnt))                   \
    X(int, EVP_DigestFinal_ex, (EVP_MD_CTX * ctx, unsigned char* md, unsigned int* s), (ctx, md, s))         \
    X(const EVP_MD*, EVP_md5, (void), ())                                                                    \
    X(const EVP_MD*, EVP_sha256, (void), ())                                                                 \
    X(EVP_PKEY*, EVP_PKEY_new_raw_public_key, (int type, ENGINE* e, const unsigned char* pub, size_t len),   \
      (type, e, pub, len))                                                                                   \
    X(void, EVP_PKEY_free, (EVP_PKEY * pkey), (pkey))                                                        \
    X(int, EVP_DigestVerifyInit, (EVP_MD_CTX * ctx, EVP_PKEY_CTX** pctx, const EVP_MD* type, ENGINE* e,      \
                                  EVP_PKEY* pkey),                                                           \
      (ctx, pctx, type, e, pkey))                                                                            \
    X(int, EVP_DigestVerify, (EVP_MD_CTX * ctx, const unsigned char* sigret, size_t siglen,                  \
                              const unsigned char* tbs, size_t tbslen),                                      \
      (ctx, sigret, siglen, tbs, tbslen))                                                                    \
    X(int, SHA256_Init, (SHA256_CTX * c), (c))                                                               \
    X(int, SHA256_Update, (SHA256_CTX * c, const void* data, size_t len), (c, data, len))                    \
    X(int, SHA256_Final, (unsigned char* md, SHA256_CTX* c), (md, c))

// The list's name is passed without parentheses, so the preprocessor hands it on unexpanded and
// the receiving macro can apply a pattern of its own to the rows. The .3 in the library's name is
// its ABI number and has to agree with the OpenSSL headers included above, which give the rows
// their types.
HM_LIBRARY_ON_DEMAND(cryptoLibrary, "libcrypto.so.3", HM_CRYPTO_FUNCTIONS)
