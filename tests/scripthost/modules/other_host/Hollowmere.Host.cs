// A host API assembly of another host: the same name, members and a type this host lacks.
namespace Hollowmere.Host {
    public class HostObject {}
    public sealed class Node : HostObject { public string name { get { return null; } } }
    public static class Log {
        public static void Info(string line) {}
        public static void Shout(string line) {}
    }
    public sealed class Drum { public void Beat() {} }
}
