// The session client's message body: JSON read by key. A body from the session is read by the
// host once, as it arrives, and each field read asks the host for that field alone; an object
// made from text here is read by the host at its first field read, once.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public sealed class JsonObject {
        string text;  // the JSON text: given, or fetched from the host when first asked for
        long body;    // the host's read of the text (0: not read yet); let go by the host once this is gone

        public JsonObject(string json) { text = json; }

        // The JSON text: a body's as the server sent it, less whitespace.
        public string json { get { if (text == null && body != 0) text = Text(body); return text; } }
        // A string value as it is, any other value as JSON text; null when the key is missing.
        public string this[string key] { get { return Field(Read(), key); } }
        public int GetInt(string key) { return FieldInt(Read(), key); }
        // A list value as texts (strings as they are, other items as JSON text); empty when absent.
        public string[] GetTexts(string key) { return FieldTexts(Read(), key); }
        // An object value as a JsonObject that reads from the same body, not parsed again; null
        // when the key is missing or holds no object.
        public JsonObject GetObject(string key) { return Member(Read(), key); }
        // Copies with one key set: bodies are built without writing JSON text by hand.
        public static JsonObject Empty { get { return new JsonObject("{}"); } }
        public JsonObject With(string key, string value) { return new JsonObject(WithText(json, key, value)); }
        public JsonObject With(string key, int value) { return new JsonObject(WithInt(json, key, value)); }
        public JsonObject With(string key, string[] values) { return new JsonObject(WithTexts(json, key, values)); }
        public override string ToString() { return json; }

        long Read() {
            if (body == 0) body = Parse(this, text);
            return body;
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern long Parse(JsonObject self, string json);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Text(long body);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Field(long body, string key);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int FieldInt(long body, string key);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string[] FieldTexts(long body, string key);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern JsonObject Member(long body, string key);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string WithText(string json, string key, string value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string WithInt(string json, string key, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string WithTexts(string json, string key, string[] values);
    }
}
