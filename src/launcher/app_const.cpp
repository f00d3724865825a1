/*
 * Gives the deployment settings their compiled-in defaults; the range check covers the macro
 * HM_PREFETCH, not a value assigned at run time.
 */
#include "launcher/app_const.h"

#ifndef HM_WEB_URL
#define HM_WEB_URL "http://127.0.0.1:8088/"
#endif

#ifndef HM_PREFETCH
#define HM_PREFETCH 0
#endif

namespace hm {

std::string AppConst::WebUrl = HM_WEB_URL;
int AppConst::Prefetch = HM_PREFETCH;
static_assert(HM_PREFETCH >= 0 && HM_PREFETCH <= AppConst::kMaxPrefetch, "HM_PREFETCH: 0 to 64 files ahead");

}  // namespace hm
