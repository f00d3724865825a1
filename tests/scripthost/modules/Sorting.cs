// Test module: sorting with script comparisons, and the JSON mapper filling script classes.
using System;
using System.Collections.Generic;
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public class Hero {
        public string name;
        public int level;
        public float power;
    }

    public class Team {
        public string title;
        public Hero leader;
        public int size = 3;
    }

    public static class GameStart {
        public static void InitGame(Node canvas) {
            var names = new List<string> { "b", "c", "a" };
            Lists.Sort(names, (x, y) => string.CompareOrdinal(y, x));
            Log.Info("strings: " + string.Join(",", names.ToArray()));

            var heroes = new List<Hero> {
                new Hero { name = "x", level = 2 }, new Hero { name = "y", level = 5 }, new Hero { name = "z", level = 1 }
            };
            Lists.Sort(heroes, (a, b) => a.level - b.level);
            Log.Info("heroes: " + heroes[0].name + heroes[1].name + heroes[2].name);

            Team team = JsonMapper.ToObject<Team>(
                "{\"title\": \"Red\", \"leader\": {\"name\": \"y\", \"level\": 5, \"power\": 1.5}, \"unknown\": 1}");
            Log.Info("team: " + team.title + " " + team.size + " " + team.leader.name + " " + team.leader.level + " " +
                     team.leader.power);
            foreach (string bad in new[] { "{not json", "[1, 2]", "{\"size\": \"five\"}" }) {
                try {
                    JsonMapper.ToObject<Team>(bad);
                    Log.Info("json accepted " + bad);
                } catch (InvalidOperationException e) {
                    Log.Info("json refused: " + e.Message);
                }
            }
        }
    }
}
