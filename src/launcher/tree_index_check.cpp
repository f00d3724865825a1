// The first read of every check of the update tree in a start, on a build with a trusted key: the
// signed index of the tree (beside the URL list, so it is read before any resource base is
// chosen), received only up to its size limit, then judged by UpdateTrust: refused, a rollback,
// expired, or accepted for this start's later reads.
#include "formats/tree_index.h"
#include "launcher/app_start.h"
#include "platform/system/log.h"
#include "platform/transfer/http_transfer.h"

namespace hm {

Task AppStart::FetchTreeIndex(std::shared_ptr<UpdateTrust::IndexVerdict> verdict) {
    if (!UpdateTrust::enabled()) co_return;
    const std::string address = UpdateTrust::indexAddress();
    auto t = HttpTransfer::Get(address, kTreeIndexMaxBytes);
    co_await *t;
    if (!t->error().empty()) {
        UpdateTrust::forgetIndex();
        *verdict = {UpdateTrust::IndexOutcome::Refused,
                    "the signed index of the update tree cannot be had: " + t->error()};
    } else {
        *verdict = UpdateTrust::acceptIndex(t->text());
    }
    // A failed transfer is logged as the URL list's is; a refused index is an error of the server.
    if (verdict->outcome == UpdateTrust::IndexOutcome::Refused && !t->error().empty())
        Log::info("v_www.error = " + verdict->why + " indexPath = " + address);
    else if (verdict->outcome == UpdateTrust::IndexOutcome::Expired)
        Log::info("launcher: " + verdict->why + " indexPath = " + address);
    else if (verdict->outcome != UpdateTrust::IndexOutcome::Accepted)
        Log::error("launcher: " + verdict->why + " indexPath = " + address);
    t->release();
}

}  // namespace hm
