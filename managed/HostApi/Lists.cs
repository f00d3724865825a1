// Sorting, visiting and mapping collections with methods written in script code. Each method
// reaches the host as a delegate of a registered shape; a shape that was never registered is
// refused by name.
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

        // Calls the action for each item; the shape is callback(<the item's host type>), the
        // nearest host base of a script class counting.
        public static void ForEach<T>(IEnumerable<T> items, Action<T> action) {
            RequireShape("callback(" + ShapeName(typeof(T)) + ")");
            foreach (T item in items) action(item);
        }

        // Functions of the key-value pairs of a dictionary with string or integer keys.
        public static int Sum<T>(Dictionary<string, T> d, Func<KeyValuePair<string, T>, int> f) {
            RequireShape("function(KeyValuePair<string,object>)->int");
            int sum = 0;
            foreach (var kv in d) sum += f(kv);
            return sum;
        }
        public static List<string> SelectText<T>(Dictionary<string, T> d, Func<KeyValuePair<string, T>, string> f) {
            RequireShape("function(KeyValuePair<string,object>)->string");
            var list = new List<string>();
            foreach (var kv in d) list.Add(f(kv));
            return list;
        }
        public static List<R> Select<T, R>(Dictionary<string, T> d, Func<KeyValuePair<string, T>, R> f) where R : class {
            RequireShape("function(KeyValuePair<string,object>)->object");
            var list = new List<R>();
            foreach (var kv in d) list.Add(f(kv));
            return list;
        }
        public static int Sum<T>(Dictionary<int, T> d, Func<KeyValuePair<int, T>, int> f) {
            RequireShape("function(KeyValuePair<int,object>)->int");
            int sum = 0;
            foreach (var kv in d) sum += f(kv);
            return sum;
        }
        public static List<R> Select<T, R>(Dictionary<int, T> d, Func<KeyValuePair<int, T>, R> f) where R : class {
            RequireShape("function(KeyValuePair<int,object>)->object");
            var list = new List<R>();
            foreach (var kv in d) list.Add(f(kv));
            return list;
        }

        // The name a delegate shape gives a type: the C# keyword of a primitive, the host type's
        // name, or for a script class the nearest host base (a script component is a Behaviour).
        internal static string ShapeName(Type t) {
            if (t == typeof(int)) return "int";
            if (t == typeof(bool)) return "bool";
            if (t == typeof(string)) return "string";
            if (t == typeof(float)) return "float";
            for (Type k = t; k != null; k = k.BaseType)
                if (k.Assembly == typeof(Lists).Assembly) return k.Name;
            return "object";
        }

        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void RequireConverter(string target);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void RequireShape(string shape);
    }
}
