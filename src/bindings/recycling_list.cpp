// The recycling list for the script module, twin of managed/HostApi/RecyclingList.cs: its sizes
// and flags, the row source (a template of the app package or of a resource bundle), the
// module's row callbacks (a failing one is counted and logged under the module's method, and the
// list goes on), refreshing, scrolling to an item and the rows it holds.
#include <mono/metadata/object.h>

#include <memory>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "platform/resources/resource_bundle.h"
#include "platform/resources/resources.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"
#include "platform/ui/recycling_list.h"
#include "platform/ui/scroll_view.h"
#include "scripthost/managed_action.h"
#include "scripthost/script_failures.h"

namespace hm {

using bindings::bind;
using bindings::componentOrRaise;
using bindings::dom;

namespace {

// The text names the component kind for componentOrRaise. Callers still test for null before they
// use the list.
RecyclingList* listOrRaise(std::int64_t h) { return componentOrRaise<RecyclingList>(h, "recycling list"); }

// A row callback of the module: called with the row's script object; a failure is reported as a
// failure of the module's method that the callback stands for.
std::function<void(Node&)> rowCallback(MonoObject* delegate, MonoObject* named) {
    // The lambda below is stored in a std::function, which may be copied. The shared pointer lets
    // all copies use this one ManagedDelegate and keeps it until the last copy is gone.
    auto d = std::make_shared<ManagedDelegate>(dom(), delegate);
    // The name is settled once, when the callback is set. A non-null named delegate supplies it in
    // place of the delegate that is really called, so a failure can be reported under another
    // method than the one invoked.
    std::string method = named ? delegateMethodName(named) : d->method();
    return [d, method](Node& row) {
        // A delegate that is no longer live is skipped without a report, and the row simply goes
        // without its callback.
        if (!d->live()) return;
        // The row is wrapped anew at each call, in the delegate's own domain and not in dom(),
        // because the object is handed to code of that domain.
        MonoObject* wrapped = wrapHost(d->domain(), &row);
        void* args[] = {wrapped};
        try {
            d->call(args);
        } catch (const std::exception& e) {
            reportScriptFailure(method, e.what());
        }
    };
}

int List_GetCount(std::int64_t h) {
    auto* l = listOrRaise(h);
    return l ? l->itemCount() : 0;
}
void List_SetCount(std::int64_t h, int count) {
    if (auto* l = listOrRaise(h)) l->setItemCount(count);
}
// Numbers and flags share one float channel: the whole-number margin is converted, and the two
// flags come out as 1 or 0. A list that cannot be resolved reads as 0.
float List_GetNumber(std::int64_t h, int which) {
    auto* l = listOrRaise(h);
    if (!l) return 0;
    switch (which) {
        case 0: return l->rowSize();
        case 1: return l->spacing();
        case 2: return l->padding();
        case 3: return static_cast<float>(l->margin());
        case 4: return l->horizontal() ? 1.0f : 0.0f;
        default: return l->fitsRowsAcross() ? 1.0f : 0.0f;
    }
}
void List_SetNumber(std::int64_t h, int which, float v) {
    auto* l = listOrRaise(h);
    if (!l) return;
    switch (which) {
        case 0:
            // The list judges the value itself and answers false when it refuses it; only then is
            // the exception raised. Spacing and padding work the same way, but they accept 0 where
            // the row size does not.
            if (!l->setRowSize(v)) raiseIntoScript("ArgumentException", "a recycling list's rowSize is a number above 0");
            break;
        case 1:
            if (!l->setSpacing(v)) raiseIntoScript("ArgumentException", "a recycling list's spacing is a number not below 0");
            break;
        case 2:
            if (!l->setPadding(v)) raiseIntoScript("ArgumentException", "a recycling list's padding is a number not below 0");
            break;
        case 3:
            // The margin is checked here, before it is cut to a whole number: 2.7 is stored as 2,
            // while 8.5 is refused although it would be cut to 8.
            if (v < 0 || v > 8)
                raiseIntoScript("ArgumentException", "a recycling list's margin is 0 to 8 rows");
            else
                l->setMargin(static_cast<int>(v));
            break;
        case 4: l->setHorizontal(v != 0); break;
        // Every number from 5 up, and any negative one, sets this flag, which mirrors the default
        // in List_GetNumber.
        default: l->setFitsRowsAcross(v != 0); break;
    }
}
MonoObject* List_GetView(std::int64_t h) {
    auto* l = listOrRaise(h);
    return l ? wrapHost(dom(), l->scrollView()) : nullptr;
}
void List_SetView(std::int64_t h, std::int64_t view) {
    auto* l = listOrRaise(h);
    if (!l) return;
    // Handle 0 clears the view. A handle that is given but does not resolve to a scroll view ends
    // the call below, so the list keeps the view it had.
    ScrollView* v = view ? componentOrRaise<ScrollView>(view, "scroll view") : nullptr;
    if (view && !v) return;
    l->setScrollView(v);
}

// The template is looked up now, so a name that is not there is said to the module at once; the
// rows are made from the parsed template later, as the list needs them.
void List_SetSource(std::int64_t h, MonoString* bundle, MonoString* templ) {
    // The row source is replaced only after the template lookup has got through. The early returns
    // and the catch for a failed lookup leave the previous row factory in place.
    auto* l = listOrRaise(h);
    if (!l) return;
    std::string name = scriptText(templ);
    // C++ exceptions must not unwind through Mono's managed frames, so whatever the lookup or the
    // refresh throws is turned into a script exception here.
    try {
        std::shared_ptr<const UiTemplate> t;
        // A null bundle name means the app package. A named bundle must be loaded already, for
        // this call does not load it.
        if (bundle) {
            auto b = ResourceBundle::loaded(scriptText(bundle));
            if (!b) {
                raiseIntoScript("InvalidOperationException", "the resource bundle " + scriptText(bundle) + " is not loaded");
                return;
            }
            t = b->loadTemplate(name);
            // A bundle reports a template it lacks with a null pointer, so the message for the
            // script is built here from the bundle's own name.
            if (!t) {
                raiseIntoScript("InvalidOperationException", "the resource bundle " + b->name() + " has no template " + name);
                return;
            }
        } else {
            t = resources().loadTemplate(name);
        }
        // The factory captures the shared pointer, so the parsed template lives as long as the
        // factory does and each row is made from it without another lookup.
        l->setRowFactory([t](Node& content) -> Node* {
            try {
                // A failure here is caught and logged inside the factory, since the list can call
                // it long after the outer try block has been left. The list then gets null for
                // that row.
                return resources().instantiate(*t, *content.scene(), &content);
            } catch (const std::exception& e) {
                Log::error(std::string("recycling list: a row could not be made: ") + e.what());
                return nullptr;
            }
        });
        // The refresh comes after the new factory is set, so that the list does its work with the
        // new template and not with the previous one.
        l->refresh();
    } catch (const std::exception& e) {
        raiseIntoScript("InvalidOperationException", e.what());
    }
}
void List_SetCreated(std::int64_t h, MonoObject* created, MonoObject* named) {
    auto* l = listOrRaise(h);
    if (!l) return;
    // A null delegate removes the callback. It has to be handled before rowCallback, which would
    // build a ManagedDelegate around it.
    if (!created) return l->setRowCreated(nullptr);
    l->setRowCreated(rowCallback(created, named));
}
void List_SetFill(std::int64_t h, MonoObject* fill, MonoObject* named) {
    auto* l = listOrRaise(h);
    if (!l) return;
    if (!fill) return l->setFill(nullptr);
    auto call = rowCallback(fill, named);
    // The list passes the item's index as well, but the script callback takes only the row, so the
    // index is dropped. A script can get it back from the row through List_IndexOf.
    l->setFill([call](Node& row, int) { call(row); });
}
void List_Refresh(std::int64_t h, int index) {
    auto* l = listOrRaise(h);
    if (!l) return;
    // A negative index asks for a refresh of the whole list; from 0 up it names the single item to
    // refresh.
    if (index < 0)
        l->refresh();
    else
        l->refreshItem(index);
}
void List_Scroll(std::int64_t h, int index) {
    if (auto* l = listOrRaise(h)) l->scrollTo(index);
}
int List_IndexOf(std::int64_t h, std::int64_t row) {
    auto* l = listOrRaise(h);
    // A row handle of 0, or one that no longer resolves, reaches indexOfRow as a null Node. The -1
    // written here covers only a list that cannot be resolved.
    return l ? l->indexOfRow(row ? hostAs<Node>(row) : nullptr) : -1;
}
MonoObject* List_RowOf(std::int64_t h, int index) {
    auto* l = listOrRaise(h);
    return l ? wrapHost(dom(), l->rowOfItem(index)) : nullptr;
}
int List_Shown(std::int64_t h, int which) {
    auto* l = listOrRaise(h);
    // The fallback depends on the question: a count of living rows is 0 without a list, while a
    // first or last index is -1, since 0 would name a real item.
    if (!l) return which == 2 ? 0 : -1;
    auto [first, last] = l->shownRange();
    // With items 4 to 9 shown, number 0 gives 4 and number 1 gives 9. Any other number gives the
    // count of rows alive, which is asked of the list separately and not worked out from the
    // range.
    return which == 0 ? first : which == 1 ? last : static_cast<int>(l->rowsAlive());
}

}  // namespace

void installRecyclingListBindings() {
    bind<List_GetCount>("RecyclingList::GetCount");
    bind<List_SetCount>("RecyclingList::SetCount");
    bind<List_GetNumber>("RecyclingList::GetNumber");
    bind<List_SetNumber>("RecyclingList::SetNumber");
    bind<List_GetView>("RecyclingList::GetView");
    bind<List_SetView>("RecyclingList::SetView");
    bind<List_SetSource>("RecyclingList::SetSource");
    bind<List_SetCreated>("RecyclingList::SetCreated");
    bind<List_SetFill>("RecyclingList::SetFill");
    bind<List_Refresh>("RecyclingList::RefreshRows");
    bind<List_Scroll>("RecyclingList::Scroll");
    bind<List_IndexOf>("RecyclingList::IndexOf");
    bind<List_RowOf>("RecyclingList::RowOf");
    bind<List_Shown>("RecyclingList::Shown");
}

}  // namespace hm
