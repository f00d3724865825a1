// Fills an object of a script class (or any class) from JSON text: public and private fields by
// name, of the kinds int, long, float, double, bool, string and nested objects of classes with a
// constructor without arguments. Text that is not JSON raises an error.
using System;
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    /// <summary>Fills an object of a script class (or any class) from JSON text: public and private fields
    /// by name, of the kinds int, long, float, double, bool, string and nested objects of classes with a
    /// constructor without arguments. Fields the text does not name keep their defaults.</summary>
    public static class JsonMapper {
        /// <summary>A new object of the class filled from JSON text.</summary>
        /// <typeparam name="T">The class.</typeparam>
        /// <param name="json">A JSON object's text.</param>
        /// <returns>The object.</returns>
        /// <exception cref="T:System.InvalidOperationException">The text is not JSON (the message says
        /// where), or the module's loading has not set the mapper up yet.</exception>
        public static T ToObject<T>(string json) where T : class { return ToObjectOf(typeof(T), json) as T; }
        /// <summary>A new object of the type filled from JSON text.</summary>
        /// <param name="type">The class.</param>
        /// <param name="json">A JSON object's text.</param>
        /// <returns>The object.</returns>
        /// <exception cref="T:System.NullReferenceException">type is null.</exception>
        /// <exception cref="T:System.InvalidOperationException">The text is not JSON.</exception>
        public static object ToObject(Type type, string json) { return ToObjectOf(type, json); }
        /// <summary>A new object of the class filled from the whole text of a JSON reader.</summary>
        /// <typeparam name="T">The class.</typeparam>
        /// <param name="reader">The reader; a reader already read gives "" (not JSON).</param>
        /// <returns>The object.</returns>
        /// <exception cref="T:System.InvalidOperationException">The text is not JSON.</exception>
        public static T ToObject<T>(JsonReader reader) where T : class { return ToObjectOf(typeof(T), reader.ReadToEnd()) as T; }
        /// <summary>A new object of the class filled from the rest of a text reader's text.</summary>
        /// <typeparam name="T">The class.</typeparam>
        /// <param name="reader">The reader.</param>
        /// <returns>The object.</returns>
        /// <exception cref="T:System.InvalidOperationException">The text is not JSON.</exception>
        public static T ToObject<T>(System.IO.TextReader reader) where T : class { return ToObjectOf(typeof(T), reader.ReadToEnd()) as T; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object ToObjectOf(Type type, string json);
    }

    /// <summary>JSON text as a source for the mapper, read once.</summary>
    public sealed class JsonReader {
        readonly string json;
        bool read;
        /// <summary>A reader of a text.</summary>
        /// <param name="json">The JSON text (null: "").</param>
        public JsonReader(string json) { this.json = json ?? ""; }
        /// <summary>A reader of the rest of a text reader's text, read now.</summary>
        /// <param name="reader">The text reader.</param>
        public JsonReader(System.IO.TextReader reader) { json = reader.ReadToEnd(); }
        internal string ReadToEnd() { string s = read ? "" : json; read = true; return s; }
    }
}
