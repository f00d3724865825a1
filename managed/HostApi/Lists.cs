// Sorting, visiting and mapping collections with methods written in script code. Each method
// reaches the host as a delegate of a registered shape; a shape that was never registered is
// refused by name.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    /// <summary>Sorting, visiting and mapping collections with methods written in script code. Each method
    /// reaches the host as a delegate of a shape the module registers; a shape that was never registered
    /// raises an InvalidOperationException naming it.</summary>
    public static class Lists {
        /// <summary>Sorts a list of strings in place by a script comparison.</summary>
        /// <param name="list">The list.</param>
        /// <param name="comparison">Negative, 0 or positive as the first string sorts before, with or after
        /// the second.</param>
        /// <exception cref="T:System.InvalidOperationException">The module has not registered the
        /// Comparison&lt;string&gt; converter.</exception>
        public static void Sort(List<string> list, Comparison<string> comparison) {
            RequireConverter("Comparison<string>");
            list.Sort(comparison);
        }

        /// <summary>Sorts a list of objects in place by a script comparison.</summary>
        /// <typeparam name="T">The items' class.</typeparam>
        /// <param name="list">The list.</param>
        /// <param name="comparison">Negative, 0 or positive as the first item sorts before, with or after
        /// the second.</param>
        /// <exception cref="T:System.InvalidOperationException">The module has not registered the
        /// Comparison&lt;object&gt; converter.</exception>
        public static void Sort<T>(List<T> list, Comparison<T> comparison) where T : class {
            RequireConverter("Comparison<object>");
            list.Sort(comparison);
        }

        /// <summary>Calls the action for each item, in order.</summary>
        /// <typeparam name="T">The items' type.</typeparam>
        /// <param name="items">The items.</param>
        /// <param name="action">The action; its shape is callback(the item's host type), the nearest host
        /// base of a script class counting (a script component is a Behaviour).</param>
        /// <exception cref="T:System.InvalidOperationException">That shape is not registered.</exception>
        public static void ForEach<T>(IEnumerable<T> items, Action<T> action) {
            RequireShape("callback(" + ShapeName(typeof(T)) + ")");
            foreach (T item in items) action(item);
        }

        /// <summary>The sum of a function of each key-value pair of a dictionary with string
        /// keys.</summary>
        /// <typeparam name="T">The values' type.</typeparam>
        /// <param name="d">The dictionary.</param>
        /// <param name="f">The function; its shape is
        /// function(KeyValuePair&lt;string,object&gt;)-&gt;int.</param>
        /// <exception cref="T:System.InvalidOperationException">That shape is not registered.</exception>
        public static int Sum<T>(Dictionary<string, T> d, Func<KeyValuePair<string, T>, int> f) {
            RequireShape("function(KeyValuePair<string,object>)->int");
            int sum = 0;
            foreach (var kv in d) sum += f(kv);
            return sum;
        }
        /// <summary>A text of each key-value pair of a dictionary with string keys, in the dictionary's
        /// order.</summary>
        /// <typeparam name="T">The values' type.</typeparam>
        /// <param name="d">The dictionary.</param>
        /// <param name="f">The function; its shape is
        /// function(KeyValuePair&lt;string,object&gt;)-&gt;string.</param>
        /// <exception cref="T:System.InvalidOperationException">That shape is not registered.</exception>
        public static List<string> SelectText<T>(Dictionary<string, T> d, Func<KeyValuePair<string, T>, string> f) {
            RequireShape("function(KeyValuePair<string,object>)->string");
            var list = new List<string>();
            foreach (var kv in d) list.Add(f(kv));
            return list;
        }
        /// <summary>An object made of each key-value pair of a dictionary with string keys, in the
        /// dictionary's order.</summary>
        /// <typeparam name="T">The values' type.</typeparam>
        /// <typeparam name="R">The results' class.</typeparam>
        /// <param name="d">The dictionary.</param>
        /// <param name="f">The function; its shape is
        /// function(KeyValuePair&lt;string,object&gt;)-&gt;object.</param>
        /// <exception cref="T:System.InvalidOperationException">That shape is not registered.</exception>
        public static List<R> Select<T, R>(Dictionary<string, T> d, Func<KeyValuePair<string, T>, R> f) where R : class {
            RequireShape("function(KeyValuePair<string,object>)->object");
            var list = new List<R>();
            foreach (var kv in d) list.Add(f(kv));
            return list;
        }
        /// <summary>The sum of a function of each key-value pair of a dictionary with integer
        /// keys.</summary>
        /// <typeparam name="T">The values' type.</typeparam>
        /// <param name="d">The dictionary.</param>
        /// <param name="f">The function; its shape is
        /// function(KeyValuePair&lt;int,object&gt;)-&gt;int.</param>
        /// <exception cref="T:System.InvalidOperationException">That shape is not registered.</exception>
        public static int Sum<T>(Dictionary<int, T> d, Func<KeyValuePair<int, T>, int> f) {
            RequireShape("function(KeyValuePair<int,object>)->int");
            int sum = 0;
            foreach (var kv in d) sum += f(kv);
            return sum;
        }
        /// <summary>An object made of each key-value pair of a dictionary with integer keys, in the
        /// dictionary's order.</summary>
        /// <typeparam name="T">The values' type.</typeparam>
        /// <typeparam name="R">The results' class.</typeparam>
        /// <param name="d">The dictionary.</param>
        /// <param name="f">The function; its shape is
        /// function(KeyValuePair&lt;int,object&gt;)-&gt;object.</param>
        /// <exception cref="T:System.InvalidOperationException">That shape is not registered.</exception>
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
