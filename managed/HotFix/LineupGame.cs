// The sample game: a main screen and a line-up screen. The line-up screen comes from the
// resource bundles that an update brings (their manifest names what the screen's bundle needs):
// hero cards in a recycling list (a card node only for the heroes in view), their stars in a
// layout group, a styled title, three team slots whose cards are dragged between slots (a new
// card pops in with a tween, the toast fades in), buttons with press feedback, a locked hero
// grayed out, a toggle and a slider kept in stored
// preferences, a stamina counter run by a timed action, the sliding transition between the two
// screens, and the team saved and restored (on this phone, and with the game server after each
// drag and each press of the save button).
using System;
using System.Collections.Generic;
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public class LineupGame : Behaviour {
        const int Slots = 3;
        const int MaxStamina = ModuleBuild.MaxStamina;

        // Script components are made without running their constructor or field initializers:
        // OnCreate sets everything up.
        ResourceBundle lineup, common;
        List<Hero> heroes;
        int[] team;  // hero ids, 0 for an empty slot
        Node[] teamCards;
        Node[] slots;
        Node mainScreen, lineupScreen, teamRow;
        Text staminaText, toast;
        Toggle autoBattle;
        Slider volume;
        SoundSource tap;
        RecyclingList heroList;
        long toastTask;
        int stamina;

        void OnCreate() {
            heroes = new List<Hero>();
            team = new int[Slots];
            teamCards = new Node[Slots];
            LoadBundles();
            BuildMainScreen();
            if (lineup != null) BuildLineupScreen();
            InvokeTool.InvokeRepeat(this, Regenerate, 1f, 1f);
            GameSession.LineupChanged += FromServer;
            Log.Info("Lineup: ready with " + heroes.Count + " heroes, team " + TeamText());
        }

        // --- bundles ---
        void LoadBundles() {
            string folder = Util.DataPath + "bundles/";
            try {
                ResourceBundle set = Bundle(folder, "bundles.manifest");
                ResourceBundleManifest manifest = set.LoadManifest();
                foreach (string dependency in manifest.GetAllDependencies("lineup.bundle")) {
                    ResourceBundle b = Bundle(folder, dependency);
                    if (dependency == "common.bundle") common = b;
                }
                lineup = Bundle(folder, "lineup.bundle");
                heroes.AddRange(Hero.Parse(lineup.LoadTextAsset("heroes").text));
            } catch (InvalidOperationException e) {
                // Before an update (a desktop start, say) the bundles are simply not there yet.
                string why = "Lineup: the line-up screen needs the update's resource bundles: " + e.Message;
                if (e.Message.Contains(" is missing")) Log.Info(why); else Log.Error(why);
                lineup = null;
            }
        }

        static ResourceBundle Bundle(string folder, string name) {
            return ResourceBundle.GetLoaded(name) ?? ResourceBundle.LoadFromFile(folder + name);
        }

        // --- the main screen, built in code ---
        void BuildMainScreen() {
            mainScreen = node.CreateChild("MainScreen");
            mainScreen.size = new Vector2(1280, 720);
            Node title = Child(mainScreen, "Title", 0, 120, 600, 60);
            title.AddComponent<Text>().text = ModuleBuild.Title;
            staminaText = Child(mainScreen, "Stamina", 0, 40, 400, 40).AddComponent<Text>();
            Node button = Child(mainScreen, "LineupButton", 0, -100, 240, 70);
            button.AddComponent<Image>().color = new Color(0.2f, 0.4f, 0.8f);
            Button b = button.AddComponent<Button>();
            button.AddComponent<BtnDownAnimat>();
            Child(button, "Text", 0, 0, 240, 70).AddComponent<Text>().text = "Line-up";
            b.onClick.AddListener(() => Transition(ShowLineup));
            ShowStamina();
        }

        static Node Child(Node parent, string name, float x, float y, float w, float h) {
            Node n = parent.CreateChild(name);
            n.localPosition = new Vector3(x, y, 0);
            n.size = new Vector2(w, h);
            return n;
        }

        void Regenerate() {
            if (stamina >= MaxStamina) return;
            stamina++;
            ShowStamina();
        }

        void ShowStamina() { staminaText.text = "Stamina " + stamina + "/" + MaxStamina; }

        // --- the line-up screen, from the bundle ---
        void BuildLineupScreen() {
            lineupScreen = lineup.Instantiate("LineupScreen", node);
            lineupScreen.SetActive(false);
            tap = lineupScreen.AddComponent<SoundSource>();
            if (common != null) tap.clip = common.LoadSoundClip("tap");
            toast = lineupScreen.Find("Toast").GetComponent<Text>();

            // The hero list is a recycling list (its sizes come with the screen's template): a
            // card node exists only for the heroes in view and a card or so either side, and a card
            // that scrolls out shows the hero that scrolls in.
            Node styled = lineupScreen.Find("Title");
            Text title = styled.GetComponent<Text>();
            title.fontSize = 34;
            title.bold = true;
            title.outlineColor = new Color(0.1f, 0.12f, 0.3f);
            title.outlineWidth = 2;
            heroList = lineupScreen.Find("HeroList").GetComponent<RecyclingList>();
            heroList.SetRowTemplate(lineup, "HeroCard");
            heroList.SetRowCreated(card => {
                card.AddComponent<BuildDownAnimat>();
                // The card shows another hero after a scroll: the click asks which one it shows now.
                card.AddComponent<Button>().onClick.AddListener(() => Pick(heroList.IndexOfRow(card)));
            });
            heroList.SetFillRow(ShowHero);
            heroList.itemCount = heroes.Count;

            teamRow = lineupScreen.Find("Team");
            slots = new Node[Slots];
            for (int s = 0; s < Slots; s++) slots[s] = teamRow.GetChild(s);
            for (int s = 0; s < Slots; s++) team[s] = Prefs.GetInt("Lineup.Slot" + s, 0);
            ShowTeam();

            autoBattle = lineupScreen.Find("AutoBattle").GetComponent<Toggle>();
            autoBattle.SetIsOnWithoutNotify(Prefs.GetInt("Lineup.AutoBattle", 0) == 1);
            autoBattle.onValueChanged.AddListener(on => {
                Prefs.SetInt("Lineup.AutoBattle", on ? 1 : 0);
                Log.Info("Lineup: auto battle " + (on ? "on" : "off"));
            });

            // The slider's own value event takes a float, a shape the host does not register: the
            // value is kept when the pointer lets go of it.
            volume = lineupScreen.Find("Volume").GetComponent<Slider>();
            volume.SetValueWithoutNotify(Prefs.GetInt("Lineup.Volume", 80));
            PointerEventRelay relay = volume.node.AddComponent<PointerEventRelay>();
            relay.AddListener(EventKind.PointerUp, (PointerEventData d) => {
                Prefs.SetInt("Lineup.Volume", (int)volume.value);
                Log.Info("Lineup: music volume " + volume.value);
            });

            Node save = lineupScreen.Find("SaveBtn");
            save.AddComponent<BtnDownAnimat>();
            save.GetComponent<Button>().onClick.AddListener(SaveTeam);
            Node back = lineupScreen.Find("BackBtn");
            back.AddComponent<BtnDownAnimat>();
            back.GetComponent<Button>().onClick.AddListener(() => Transition(ShowMain));
        }

        Node Card(Hero hero, Node parent, Vector3 at) {
            Node card = lineup.Instantiate("HeroCard", parent);
            card.localPosition = at;
            ShowCard(card, hero);
            return card;
        }

        void ShowCard(Node card, Hero hero) {
            card.Find("Portrait").GetComponent<Image>().sprite = lineup.LoadSprite("hero_" + hero.id);
            card.Find("NameText").GetComponent<Text>().text = hero.name + " Lv" + hero.level;
            for (int k = 0; k < 5; k++) card.Find("StartNode/node" + (k + 1)).SetActive(k < hero.stars);
        }

        // A card of the hero list filled for a hero; everything another hero's fill may have set is
        // set again. Each fill grays with a shader of its own, so only this card changes.
        void ShowHero(Node card, int index) {
            Hero hero = heroes[index];
            card.Find("Lock").SetActive(false);
            ShowCard(card, hero);
            new UIShader().SetGray(card, hero.locked);
            card.Find("Lock").SetActive(hero.locked);
        }

        void Pick(int index) {
            if (index < 0 || index >= heroes.Count) return;
            Hero hero = heroes[index];
            if (hero.locked) Toast(hero.name + " is locked");
            else AddToTeam(hero);
        }

        // --- the team ---
        void AddToTeam(Hero hero) {
            if (Array.IndexOf(team, hero.id) >= 0) {
                Toast(hero.name + " is in the team already");
                return;
            }
            int free = Array.IndexOf(team, 0);
            if (free < 0) {
                Toast("The team is full");
                return;
            }
            team[free] = hero.id;
            if (tap.clip != null) tap.Play();
            Log.Info("Lineup: " + hero.name + " joins slot " + (free + 1));
            ShowTeam();
            // The new card pops into its slot.
            Node joined = teamCards[free];
            joined.localScale = new Vector3(0.6f, 0.6f, 1);
            Tween.Scale(joined, new Vector3(1, 1, 1), 0.3f, Ease.BackOut);
        }

        void ShowTeam() {
            for (int s = 0; s < Slots; s++) {
                if (teamCards[s] != null) HostObject.Destroy(teamCards[s]);
                teamCards[s] = null;
                Hero hero = HeroOf(team[s]);
                if (hero == null) continue;
                Node card = Card(hero, teamRow, slots[s].localPosition);
                card.AddComponent<MoveTeamItem>();
                int slot = s;
                Button remove = card.AddComponent<Button>();
                remove.onClick.AddListener(() => RemoveFromTeam(slot));
                // Where the card was dropped decides the new line-up; the drag component has put
                // it back already when the drop missed.
                card.AddComponent<PointerEventRelay>().AddListener(EventKind.EndDrag, (PointerEventData d) => Dropped(slot, d));
                teamCards[s] = card;
            }
        }

        void Dropped(int from, PointerEventData d) {
            Vector3 at = new Vector3(d.position.x, d.position.y, 0);
            for (int to = 0; to < Slots; to++) {
                if (to == from || !slots[to].rect.Contains(slots[to].InverseTransformPoint(at))) continue;
                int moved = team[from];
                team[from] = team[to];
                team[to] = moved;
                Log.Info("Lineup: " + HeroOf(moved).name + " moves to slot " + (to + 1) + ", team " + TeamText());
                // A rearranged team goes to the game server at once; its push confirms it.
                GameSession.SaveLineup(TeamNames());
                break;
            }
            ShowTeam();  // every card back onto its slot
        }

        void RemoveFromTeam(int slot) {
            Hero hero = HeroOf(team[slot]);
            team[slot] = 0;
            if (hero != null) Log.Info("Lineup: " + hero.name + " leaves the team");
            ShowTeam();
        }

        void SaveTeam() {
            for (int s = 0; s < Slots; s++) Prefs.SetInt("Lineup.Slot" + s, team[s]);
            Log.Info("Lineup: saved team " + TeamText());
            Toast("Line-up saved");
            GameSession.SaveLineup(TeamNames());
        }

        // The game server's line-up (at login, and confirmed after each save) fills the slots:
        // the server's record wins over what this phone kept, an empty one included.
        void FromServer(string[] names) {
            for (int s = 0; s < Slots; s++) {
                Hero hero = s < names.Length ? heroes.Find(h => h.name == names[s]) : null;
                team[s] = hero == null ? 0 : hero.id;
            }
            if (teamRow != null) ShowTeam();
            Log.Info("Lineup: team from the game server " + TeamText());
        }

        string[] TeamNames() {
            var names = new string[Slots];
            for (int s = 0; s < Slots; s++) names[s] = team[s] == 0 || HeroOf(team[s]) == null ? "-" : HeroOf(team[s]).name;
            return names;
        }

        void Toast(string text) {
            toast.text = text;
            toast.node.SetActive(true);
            Color c = toast.color;
            c.a = 0;
            toast.color = c;
            Tween.Fade(toast.node, 1, 0.25f, Ease.QuadOut);
            InvokeTool.StopInvoke(this, toastTask);
            toastTask = InvokeTool.Invoke(this, () => toast.node.SetActive(false), 1.5f);
            Log.Info("Lineup: " + text);
        }

        Hero HeroOf(int id) { return heroes.Find(h => h.id == id); }

        string TeamText() {
            var names = new List<string>();
            foreach (int id in team) names.Add(id == 0 || HeroOf(id) == null ? "-" : HeroOf(id).name);
            return "[" + string.Join(", ", names.ToArray()) + "]";
        }

        // --- screens ---
        // The title and the channel's account line belong to the main screen's view: the
        // line-up screen covers them.
        void SetOverlays(bool shown) {
            foreach (string name in new string[] { "GameTitle", "Account" }) {
                Node n = node.Find(name);
                if (n != null) n.SetActive(shown);
            }
        }

        void Transition(Action swap) {
            if (lineupScreen == null) {
                Log.Error("Lineup: there is no line-up screen without the update's resource bundles");
                return;
            }
            if (common == null) {
                swap();
                return;
            }
            common.Instantiate("Cutover", node);
            // The cover slides over the screen in about 0.8 s; the screens change behind it.
            InvokeTool.Invoke(this, swap, 0.4f);
        }

        void ShowLineup() {
            mainScreen.SetActive(false);
            SetOverlays(false);
            lineupScreen.SetActive(true);
            Log.Info("Lineup: the line-up screen");
        }

        void ShowMain() {
            lineupScreen.SetActive(false);
            SetOverlays(true);
            mainScreen.SetActive(true);
            Log.Info("Lineup: the main screen");
        }
    }

    // A hero of the bundle's list: "id|name|level|stars|locked" per line.
    public class Hero {
        public int id, level, stars;
        public string name;
        public bool locked;

        public static List<Hero> Parse(string text) {
            var list = new List<Hero>();
            foreach (string line in text.Split('\n')) {
                string[] f = line.Split('|');
                int id, level, stars, locked;
                if (f.Length < 5 || !int.TryParse(f[0], out id) || !int.TryParse(f[2], out level) ||
                    !int.TryParse(f[3], out stars) || !int.TryParse(f[4], out locked))
                    continue;  // a line the module does not understand is left out
                list.Add(new Hero { id = id, name = f[1], level = level, stars = Math.Max(0, Math.Min(5, stars)), locked = locked == 1 });
            }
            return list;
        }
    }
}
