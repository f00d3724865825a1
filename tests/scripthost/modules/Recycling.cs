// Test module: a recycling list of 10,000 items built in code. Each new row gets a label and a
// button whose click names the item the row shows then; the fill writes the item's text. The
// refusals of bad settings and a fill that throws for one item are logged.
using System;
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public static class GameStart {
        static RecyclingList list;
        static int made, fills;

        public static void InitGame(Node canvas) {
            // A 400x300 view centred on (640, 360); rows of 50 with 10 between them.
            Node view = canvas.CreateChild("View");
            view.position = new Vector3(640, 360, 0);
            view.size = new Vector2(400, 300);
            view.AddComponent<Image>();
            view.AddComponent<RectMask>();
            ScrollView sv = view.AddComponent<ScrollView>();
            sv.horizontal = false;
            sv.inertia = true;
            Node content = view.CreateChild("Content");
            content.pivot = new Vector2(0.5f, 1);
            content.localPosition = new Vector3(0, 150, 0);
            content.size = new Vector2(400, 0);
            sv.content = content;

            list = view.AddComponent<RecyclingList>();
            list.rowSize = 50;
            list.spacing = 10;
            list.SetRowCreated(row => {
                made++;
                Node label = row.CreateChild("Label");
                label.size = new Vector2(300, 40);
                label.AddComponent<Text>();
                row.AddComponent<Image>();
                row.AddComponent<Button>().onClick.AddListener(() => Log.Info("clicked item " + list.IndexOfRow(row)));
            });
            list.SetFillRow((row, index) => {
                fills++;
                if (index == 7) throw new InvalidOperationException("no data for item 7");
                row.Find("Label").GetComponent<Text>().text = "Item " + index;
            });
            list.itemCount = 10000;
            Log.Info("list of " + list.itemCount + " shows " + list.firstShown + " to " + list.lastShown + " in " + list.rowCount + " rows, " + made + " made");
            Log.Info("row of item 2 says " + list.RowOfItem(2).Find("Label").GetComponent<Text>().text + ", its index " + list.IndexOfRow(list.RowOfItem(2)));
            Log.Info("item 40 has " + (list.RowOfItem(40) == null ? "no row" : "a row") + ", the view " + list.IndexOfRow(view));

            Try("row size", () => list.rowSize = 0);
            Try("spacing", () => list.spacing = -1);
            Try("margin", () => list.margin = 9);
            Try("template", () => list.SetRowTemplate("Prefab/NoSuchRow"));
            Try("bundle", () => list.SetRowTemplate(null, "Row"));
            Log.Info("still rows of " + list.rowSize + " every " + (list.rowSize + list.spacing) + ", margin " + list.margin);

            list.ScrollTo(5000);
            Log.Info("at 5000 shows " + list.firstShown + " to " + list.lastShown + ", " + made + " made");
            list.ScrollTo(0);
            Log.Info("list ready");
        }

        static void Try(string what, Action change) {
            try {
                change();
                Log.Info(what + " taken");
            } catch (Exception e) {
                Log.Info(what + " refused: " + e.GetType().Name + ": " + e.Message);
            }
        }
    }
}
