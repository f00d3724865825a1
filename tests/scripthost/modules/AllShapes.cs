// Test module: a host member accepting each registered delegate shape, in the order of the
// registrations, and two that no registration covers.
using System;
using System.Collections;
using System.Collections.Generic;
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public class Probe : Behaviour {
        public IEnumerator Steps() { yield return null; }
    }
    public class Team { public int size; }

    public static class GameStart {
        static void Accept(string what, Action call) {
            try {
                call();
                Log.Info("accepted " + what);
            } catch (Exception e) {
                Log.Info((e.Message.StartsWith("no delegate") ? "refused " : "accepted ") + what + ": " + e.Message);
            }
        }
        static void Each<T>(string what, T item) { Accept(what, () => Lists.ForEach(new List<T> { item }, x => {})); }

        public static void InitGame(Node canvas) {
            Node n = canvas.CreateChild("n");
            Probe probe = null;
            Accept("1 Behaviour adaptor", () => probe = n.AddComponent<Probe>());
            Accept("2 stepwise task", () => probe.StartTask(probe.Steps()));
            Network net = Network._instance;
            Accept("3 callback(JsonObject)", () => net._onClient("onChat", j => {}));
            Accept("4 JSON mapper", () => JsonMapper.ToObject<Team>("{\"size\":3}"));
            Toggle toggle = n.CreateChild("t").AddComponent<Toggle>();
            Accept("5 11 UiAction<bool>", () => toggle.onValueChanged.AddListener(on => {}));
            Accept("6 callback(int,string)", () => net.ConnServer((code, text) => {}));
            Accept("7 12 Comparison<object>", () => Lists.Sort(new List<Team> { new Team(), new Team() }, (x, y) => x.size - y.size));
            Accept("8 13 AnimationEventListener", () => new AnimationEvents().AddListener((track, e) => {}));
            Accept("9 callback(int)", () => net._eventClient(state => {}));
            Button button = n.CreateChild("b").AddComponent<Button>();
            Accept("10 UiAction", () => button.onClick.AddListener(() => {}));
            Accept("14 15 Comparison<string>", () => Lists.Sort(new List<string> { "b", "a" }, string.CompareOrdinal));
            Each("16 callback(Behaviour)", probe);
            Each("17 callback(Node)", n);
            Each("18 callback(SoundSource)", n.AddComponent<SoundSource>());
            Accept("19 callback(ResourceBundle)", () => ResourceBundle.LoadFromFileAsync("/no/such.bundle", b => Log.Info("bundle callback " + (b == null))));
            ScrollView sv = n.CreateChild("v").AddComponent<ScrollView>();
            Accept("20 36 UiAction<Vector2>", () => sv.onValueChanged.AddListener(p => {}));
            Each("21 callback(Collider)", new Collider());
            Each("22 callback(Collision)", new Collision());
            Each<AbstractEventData>("23 callback(AbstractEventData)", new BaseEventData());
            Each("24 callback(AxisEventData)", new AxisEventData());
            Each("25 callback(InputSource)", new InputSource());
            Each<PointerInputModule>("26 callback(PointerInputModule)", (PointerInputModule)EventSystem.current.currentInputModule);
            Each("27 callback(PhysicsRaycaster)", new PhysicsRaycaster());
            Each("28 callback(EventSystem)", EventSystem.current);
            Each<BaseInputModule>("29 callback(BaseInputModule)", EventSystem.current.currentInputModule);
            Each<BaseRaycaster>("30 callback(BaseRaycaster)", new PhysicsRaycaster());
            Each("31 callback(EventHandled)", EventHandled.Handled);
            PointerEventRelay relay = n.AddComponent<PointerEventRelay>();
            Each("32 callback(PointerEventRelay)", relay);
            Accept("33 37 UiAction<BaseEventData>", () => relay.AddListener(EventKind.PointerDown, (BaseEventData d) => {}));
            Accept("34 38 UiAction<PointerEventData>", () => relay.AddListener(EventKind.PointerUp, (PointerEventData d) => {}));
            Each("35 callback(UiEvent)", button.onClick);
            var named = new Dictionary<string, Team> { { "red", new Team { size = 2 } } };
            var numbered = new Dictionary<int, Team> { { 1, new Team { size = 4 } } };
            Accept("39 KeyValuePair<string,object> to int", () => Lists.Sum(named, kv => kv.Value.size));
            Accept("40 KeyValuePair<string,object> to string", () => Lists.SelectText(named, kv => kv.Key));
            Accept("41 KeyValuePair<string,object> to object", () => Lists.Select(named, kv => kv.Value));
            Accept("42 KeyValuePair<int,object> to int", () => Lists.Sum(numbered, kv => kv.Key));
            Accept("43 KeyValuePair<int,object> to object", () => Lists.Select(numbered, kv => kv.Value));
            Accept("slider UiAction<float>", () => n.AddComponent<Slider>().onValueChanged.AddListener(v => {}));
            Each("callback(float)", 1.5f);
        }
    }
}
