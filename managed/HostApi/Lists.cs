// Sorting lists with a comparison written in script code. The comparison reaches the host as a
// delegate of a registered shape; a shape that was never registered is refused by name.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public static class Lists {
        public static void Sort(List<string> list, Comparison<string> comparison) {
            RequireConverter("Comparison<string>");
            list.Sort(comparison);
        }

        public static void Sort<T>(List<T> list, Comparison<T> comparison) where T : class {
            RequireConverter("Comparison<object>");
            list.Sort(comparison);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void RequireConverter(string target);
    }
}
