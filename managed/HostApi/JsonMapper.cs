// Fills an object of a script class (or any class) from JSON text: public and private fields by
// name, of the kinds int, long, float, double, bool, string and nested objects of classes with a
// constructor without arguments. Text that is not JSON raises an error.
using System;
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public static class JsonMapper {
        public static T ToObject<T>(string json) where T : class { return ToObjectOf(typeof(T), json) as T; }
        public static object ToObject(Type type, string json) { return ToObjectOf(type, json); }
        // The reader forms: the whole text of a JSON reader or of a text reader.
        public static T ToObject<T>(JsonReader reader) where T : class { return ToObjectOf(typeof(T), reader.ReadToEnd()) as T; }
        public static T ToObject<T>(System.IO.TextReader reader) where T : class { return ToObjectOf(typeof(T), reader.ReadToEnd()) as T; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object ToObjectOf(Type type, string json);
    }

    // JSON text as a source for the mapper.
    public sealed class JsonReader {
        readonly string json;
        bool read;
        public JsonReader(string json) { this.json = json ?? ""; }
        public JsonReader(System.IO.TextReader reader) { json = reader.ReadToEnd(); }
        internal string ReadToEnd() { string s = read ? "" : json; read = true; return s; }
    }
}
