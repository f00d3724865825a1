// Test module: the UI controls under simulated pointer input, and node placement. The test
// presses, drags, hovers, turns the wheel and types; the listeners log what they were told.
using System;
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public static class GameStart {
        static Node Box(Node parent, string name, float x, float y, float w, float h) {
            Node n = parent.CreateChild(name);
            n.position = new Vector3(x, y, 0);
            n.size = new Vector2(w, h);
            n.AddComponent<Image>();
            return n;
        }

        public static void InitGame(Node canvas) {
            // Three toggles of one group at y 600.
            ToggleGroup group = canvas.CreateChild("Group").AddComponent<ToggleGroup>();
            for (int i = 0; i < 3; i++) {
                Toggle t = Box(canvas, "Toggle" + i, 100 + 150 * i, 600, 100, 100).AddComponent<Toggle>();
                t.group = group;
                int n = i;
                t.onValueChanged.AddListener(on => Log.Info("toggle " + n + " " + on));
            }

            // A slider from x 100 to 500 at y 450, 0..10 in whole numbers.
            Slider s = Box(canvas, "Slider", 300, 450, 400, 40).AddComponent<Slider>();
            s.minValue = 0;
            s.maxValue = 10;
            s.wholeNumbers = true;
            try {
                s.onValueChanged.AddListener(v => Log.Info("slider " + v));
            } catch (InvalidOperationException e) {
                Log.Info("slider listener refused: " + e.Message);
            }
            PointerEventRelay relay = s.node.AddComponent<PointerEventRelay>();
            relay.AddListener(EventKind.PointerUp, (PointerEventData d) => Log.Info("slider released at " + s.value + " over " + (d.pointerEnter == null ? "nothing" : d.pointerEnter.name)));

            // A scroll view: a 200x200 viewport at (900, 300) and a 200x600 column of content
            // hanging from its top edge.
            Node view = Box(canvas, "View", 900, 300, 200, 200);
            view.AddComponent<RectMask>();
            ScrollView sv = view.AddComponent<ScrollView>();
            Node content = view.CreateChild("Content");
            content.size = new Vector2(200, 600);
            content.pivot = new Vector2(0.5f, 1);
            content.localPosition = new Vector3(0, 100, 0);
            sv.content = content;
            sv.horizontal = false;
            sv.onValueChanged.AddListener(p => Log.Info("scrolled to " + p));
            Box(content, "Row", 900, 350, 200, 100);
            // Hover and the wheel over the view, heard by the module beside the view's own scrolling.
            PointerEventRelay viewRelay = view.AddComponent<PointerEventRelay>();
            viewRelay.AddListener(EventKind.PointerEnter, (PointerEventData d) => Log.Info("pointer came over " + d.pointerEnter.name));
            viewRelay.AddListener(EventKind.PointerExit, (PointerEventData d) => Log.Info("pointer left the view for " + (d.pointerEnter == null ? "nothing" : d.pointerEnter.name)));
            viewRelay.AddListener(EventKind.Scroll, (PointerEventData d) => Log.Info("wheel " + d.scrollDelta + " over " + d.pointerEnter.name + " at " + sv.verticalNormalizedPosition));
            sv.scrollSensitivity = 40;
            try {
                sv.scrollSensitivity = -1;
            } catch (ArgumentException e) {
                Log.Info("refused: " + e.Message + "; kept " + sv.scrollSensitivity);
            }

            // An input field of at most 5 characters with a text element showing it.
            Node field = Box(canvas, "Field", 300, 150, 300, 60);
            InputField input = field.AddComponent<InputField>();
            input.characterLimit = 5;
            input.onSubmit.AddListener(() => Log.Info("submitted " + input.text));

            // Placement: a turned and scaled parent, a point's round trip, and re-parenting.
            Node a = canvas.CreateChild("A");
            a.position = new Vector3(100, 100, 0);
            a.localRotation = Quaternion.Euler(0, 0, 90);
            a.localScale = new Vector3(2, 2, 1);
            Node child = a.CreateChild("Child");
            child.localPosition = new Vector3(10, 0, 0);
            Vector3 w = child.position;
            Log.Info("child world " + w);
            Vector3 back = a.InverseTransformPoint(a.TransformPoint(new Vector3(3, 4, 5)));
            Log.Info("round trip " + back);
            Node b = canvas.CreateChild("B");
            b.position = new Vector3(-50, 20, 0);
            child.SetParent(b);
            Log.Info("kept world " + (Vector3.Distance(child.position, w) < 0.001f) + " local " + child.localPosition + " scale " + child.localScale);
            child.SetParent(a, false);
            Log.Info("kept local " + child.localPosition + " index " + child.GetSiblingIndex() + " of " + a.childCount);
            b.SetAsFirstSibling();
            Log.Info("first sibling " + canvas.GetChild(0).name);
            Node r = canvas.CreateChild("R");
            r.anchorMin = new Vector2(0, 0);
            r.anchorMax = new Vector2(1, 0);
            r.sizeDelta = new Vector2(-20, 50);
            r.anchoredPosition = new Vector2(0, 25);
            Log.Info("stretched " + r.size + " at " + r.localPosition);
            Graphic g = field.GetComponent<Graphic>();
            g.color = new Color(1, 0, 0, 0.5f);
            Log.Info("graphic base finds " + (g is Image) + " " + field.GetComponent<Image>().color);
        }
    }
}
