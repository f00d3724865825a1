// Test module: what a module lays a screen out with. Styled texts (each member set and read
// back, a value out of range refused), a column of rows by layout groups and a fitter, tweens
// with their completions and a cancellation, and the screen's facts.
using System;
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public static class GameStart {
        static string F(float v) { return v.ToString("0.##"); }
        static string R(Rect r) { return "(" + F(r.x) + ", " + F(r.y) + ", " + F(r.width) + ", " + F(r.height) + ")"; }

        public static void InitGame(Node canvas) {
            Log.Info("screen " + Screen.width + "x" + Screen.height + " safe " + R(Screen.safeArea) + " reference " +
                     Screen.referenceSize + " scale " + F(Screen.scaleFactor) + " canvas safe " + R(Screen.canvasSafeArea));

            // A column 400 wide at the left edge of the safe area, 10 in from its top.
            Node list = canvas.CreateChild("List");
            list.size = new Vector2(400, 10);
            list.pivot = new Vector2(0, 1);
            Rect safe = Screen.canvasSafeArea;
            list.position = new Vector3(safe.x, safe.y + safe.height - 10, 0);
            VerticalLayoutGroup column = list.AddComponent<VerticalLayoutGroup>();
            column.padding = new Padding(8, 8, 6, 6);
            column.spacing = 4;
            column.controlChildWidth = true;
            column.expandChildWidth = true;
            column.controlChildHeight = true;
            ContentSizeFitter fit = list.AddComponent<ContentSizeFitter>();
            fit.verticalFit = FitMode.PreferredSize;
            for (int i = 0; i < 3; i++) {
                Text t = list.CreateChild("Row" + i).AddComponent<Text>();
                t.text = "Hero " + i;
                t.fontSize = 20;
                t.horizontalAlignment = HorizontalAlign.Left;
            }
            Text title = list.GetChild(0).GetComponent<Text>();
            title.verticalAlignment = VerticalAlign.Bottom;
            title.wrap = false;
            title.overflow = TextOverflow.Truncate;
            title.lineSpacing = 1.5f;
            title.bold = true;
            title.italic = true;
            title.outlineColor = new Color(0, 0, 1, 1);
            title.outlineWidth = 2;
            title.shadowColor = new Color(0, 0, 0, 0.5f);
            title.shadowOffset = new Vector2(2, -2);
            Log.Info("style " + F(title.fontSize) + " " + title.horizontalAlignment + " " + title.verticalAlignment + " " +
                     title.wrap + " " + title.overflow + " " + F(title.lineSpacing) + " " + title.bold + " " + title.italic +
                     " " + title.outlineColor + " " + F(title.outlineWidth) + " " + title.shadowColor + " " + title.shadowOffset);
            Log.Info("preferred " + F(title.preferredWidth) + " " + F(title.preferredHeight));
            try {
                title.horizontalAlignment = (HorizontalAlign)7;
            } catch (ArgumentException e) {
                Log.Info("alignment refused: " + e.Message);
            }
            Layout.Apply(list);
            Log.Info("laid out " + list.size + " first row " + list.GetChild(0).size);

            // Tweens: a move with a completion, a fade cancelled halfway, a fill on a node that
            // has no image.
            Node mover = canvas.CreateChild("Mover");
            mover.localPosition = new Vector3(100, 100, 0);
            mover.AddComponent<Image>();
            Tween.Move(mover, new Vector3(300, 200, 0), 1, Ease.QuadOut, () => Log.Info("moved to " + mover.localPosition));
            Node fader = canvas.CreateChild("Fader");
            fader.AddComponent<Text>().text = "fading";
            Tween fade = Tween.Fade(fader, 0, 2, Ease.Linear, () => Log.Info("fade completed"));
            fader.AddComponent<Hollowmere_HotFix.Game.CancelLater>().tween = fade;
            try {
                Tween.Fill(fader, 0.5f, 1);
            } catch (ArgumentException e) {
                Log.Info("fill refused: " + e.Message);
            }
            Log.Info("screens ready");
        }
    }

    // Cancels the fade once a second has passed.
    public class CancelLater : Behaviour {
        public Tween tween;
        void OnFrame() {
            if (tween != null && tween.isRunning && tween.elapsed >= 1) {
                tween.Cancel();
                Log.Info("fade cancelled at alpha " + F(node.GetComponent<Text>().color.a));
            }
        }
        static string F(float v) { return v.ToString("0.##"); }
    }
}
