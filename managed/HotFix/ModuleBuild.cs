// Which build of the sample module this is. The packaged module and the one that the sample
// update brings are built from the same sources; the update's build defines HOTFIX_UPDATE, so a
// phone shows which code it runs: the title line and one rule of the game (the stamina cap).
namespace Hollowmere_HotFix.Game {
    static class ModuleBuild {
#if HOTFIX_UPDATE
        public const string Name = "update";
        public const string Title = "Hollowmere · updated";
        public const int MaxStamina = 12;
#else
        public const string Name = "packaged";
        public const string Title = "Hollowmere";
        public const int MaxStamina = 10;
#endif
    }
}
