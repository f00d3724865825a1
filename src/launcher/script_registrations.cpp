// The declarations to the script runtime domain that the module relies on, made once per load
// before its first code runs: the two adaptors, the JSON mapper redirection, the delegate shapes
// and the converters to the host's delegate types, in this order.
#include "launcher/app_start.h"
#include "scripthost/script_runtime.h"

namespace hm {

// The declarations go into the domain's own registrations, so each domain needs this call for
// itself. The trailing numbers count the calls from 1 to 43; a line put in between shifts those
// after it.
void AppStart::InitializeScriptRuntime() {
    // Without a domain there is nothing to register into; unlike forward, this returns without a
    // log line.
    if (!appdomain) return;
    ScriptRegistrations& r = appdomain->registrations;
    r.adaptor("Behaviour");                                 // 1
    r.adaptor("StepwiseTask");                              // 2
    // A callback is given by its parameter types alone, while a function also names its result
    // type.
    r.callback("JsonObject");                               // 3
    r.redirection("JsonMapper.ToObject");                   // 4
    r.callback("bool");                                     // 5
    r.callback("int,string");                               // 6
    r.function("object,object", "int");                     // 7
    r.callback("string,AnimationEvent");                    // 8
    r.callback("int");                                      // 9
    // A converter ties a host delegate type to the shape in its second argument. This shape has no
    // parameters and no callback line of its own; the other converters each follow the line that
    // declares their shape, as UiAction<bool> at 11 follows the bool callback at 5.
    r.converter("UiAction", "callback()");                  // 10
    r.converter("UiAction<bool>", "callback(bool)");        // 11
    r.converter("Comparison<object>", "function(object,object)->int");  // 12
    r.converter("AnimationEventListener", "callback(string,AnimationEvent)");  // 13
    r.function("string,string", "int");                     // 14
    r.converter("Comparison<string>", "function(string,string)->int");  // 15
    // Of the one-parameter shapes from 16 to 35, only Vector2, BaseEventData and PointerEventData
    // get a converter, at 36 to 38.
    r.callback("Behaviour");                                // 16
    r.callback("Node");                                     // 17
    r.callback("SoundSource");                              // 18
    r.callback("ResourceBundle");                           // 19
    r.callback("Vector2");                                  // 20
    r.callback("Collider");                                 // 21
    r.callback("Collision");                                // 22
    r.callback("AbstractEventData");                        // 23
    r.callback("AxisEventData");                            // 24
    r.callback("InputSource");                              // 25
    r.callback("PointerInputModule");                       // 26
    r.callback("PhysicsRaycaster");                         // 27
    r.callback("EventSystem");                              // 28
    r.callback("BaseInputModule");                          // 29
    r.callback("BaseRaycaster");                            // 30
    r.callback("EventHandled");                             // 31
    r.callback("PointerEventRelay");                        // 32
    r.callback("BaseEventData");                            // 33
    r.callback("PointerEventData");                         // 34
    r.callback("UiEvent");                                  // 35
    r.converter("UiAction<Vector2>", "callback(Vector2)");  // 36
    r.converter("UiAction<BaseEventData>", "callback(BaseEventData)");  // 37
    r.converter("UiAction<PointerEventData>", "callback(PointerEventData)");  // 38
    // The comma inside KeyValuePair<string,object> belongs to the type, so this is one parameter.
    // The result is part of the shape: the string-keyed pair takes three lines and the int-keyed
    // pair two.
    r.function("KeyValuePair<string,object>", "int");       // 39
    r.function("KeyValuePair<string,object>", "string");    // 40
    r.function("KeyValuePair<string,object>", "object");    // 41
    r.function("KeyValuePair<int,object>", "int");          // 42
    r.function("KeyValuePair<int,object>", "object");       // 43
}

}  // namespace hm
