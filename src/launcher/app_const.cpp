#include "launcher/app_const.h"

#ifndef HM_WEB_URL
#define HM_WEB_URL "http://127.0.0.1:8088/"
#endif

namespace hm {

std::string AppConst::WebUrl = HM_WEB_URL;

}  // namespace hm
