// The session client's message body: JSON read by key. A body from the session comes read by the
// host, once, as it arrives; an object made from text here is read by the host at its first field
// read, once. Each field read asks the host for that field alone, from that read.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    /// <summary>A message body of the game-server session: JSON read by key. A body from the session is
    /// read by the host once, as it arrives, and each field read asks the host for that field alone; an
    /// object made from text here is read at its first field read, once. Text that is not JSON reads as
    /// holding no field. Called on the main thread only.</summary>
    public sealed class JsonObject {
        string text;  // the JSON text: given, or fetched from the host when first asked for
        // The host's read of the text, kept here so that it goes with the last object that reaches
        // it (the objects inside a body share its read), or for a large body the ticket the host
        // holds its read under; null for text that is not JSON.
        long[] read;
        int at;       // where this object lies in the read (0: not read yet), set by the host

        /// <summary>An object of JSON text (a message to send, say).</summary>
        /// <param name="json">The text of a JSON object.</param>
        public JsonObject(string json) { text = json; }
        JsonObject(long[] read, int at) { this.read = read; this.at = at; }

        /// <summary>The JSON text: a body's as the server sent it, less whitespace. It becomes a managed
        /// string only when read.</summary>
        public string json { get { if (text == null && at != 0) text = Text(read, at); return text; } }
        /// <summary>A field's value: a string as it is, any other value as JSON text. A string the server
        /// cut inside a character (a lone surrogate escape) reads with U+FFFD in its place.</summary>
        /// <param name="key">The field's name.</param>
        /// <returns>The value, or null when the key is missing.</returns>
        public string this[string key] { get { return Field(Read(), at, key); } }
        /// <summary>A field's integer value.</summary>
        /// <param name="key">The field's name.</param>
        /// <returns>The integer, or 0 when the key is missing or holds no integer.</returns>
        public int GetInt(string key) { return FieldInt(Read(), at, key); }
        /// <summary>A list field's items as texts: strings as they are, other items as JSON text.</summary>
        /// <param name="key">The field's name.</param>
        /// <returns>The texts; empty when the key is missing or holds no list.</returns>
        public string[] GetTexts(string key) { return FieldTexts(Read(), at, key); }
        /// <summary>An object field, as a JsonObject that reads from the same body (not parsed
        /// again).</summary>
        /// <param name="key">The field's name.</param>
        /// <returns>The object, or null when the key is missing or holds no object.</returns>
        public JsonObject GetObject(string key) {
            int inner = Member(Read(), at, key);
            return inner == 0 ? null : new JsonObject(read, inner);
        }
        /// <summary>An object with no field, {}: the start of a body built with With, so no JSON text is
        /// written by hand.</summary>
        public static JsonObject Empty { get { return new JsonObject("{}"); } }
        /// <summary>A copy with one key set to a string (text that is not a JSON object counts as
        /// {}).</summary>
        /// <param name="key">The field's name.</param>
        /// <param name="value">Its value.</param>
        /// <returns>The copy; this object is left as it is.</returns>
        public JsonObject With(string key, string value) { return new JsonObject(WithText(json, key, value)); }
        /// <summary>A copy with one key set to an integer.</summary>
        /// <param name="key">The field's name.</param>
        /// <param name="value">Its value.</param>
        /// <returns>The copy.</returns>
        public JsonObject With(string key, int value) { return new JsonObject(WithInt(json, key, value)); }
        /// <summary>A copy with one key set to a list of strings.</summary>
        /// <param name="key">The field's name.</param>
        /// <param name="values">Its items.</param>
        /// <returns>The copy.</returns>
        public JsonObject With(string key, string[] values) { return new JsonObject(WithTexts(json, key, values)); }
        /// <summary>The JSON text (as json).</summary>
        public override string ToString() { return json; }

        long[] Read() {
            if (at == 0) Parse(this, text);
            return read;
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Parse(JsonObject self, string json);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Text(long[] read, int at);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Field(long[] read, int at, string key);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int FieldInt(long[] read, int at, string key);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string[] FieldTexts(long[] read, int at, string key);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Member(long[] read, int at, string key);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string WithText(string json, string key, string value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string WithInt(string json, string key, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string WithTexts(string json, string key, string[] values);
    }

}
