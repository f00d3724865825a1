// Fills an object of a script class (or any class) from JSON text: public and private fields by
// name, of the kinds int, long, float, double, bool, string and nested objects of classes with a
// constructor without arguments. Text that is not JSON raises an error.
using System;
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public static class JsonMapper {
        public static T ToObject<T>(string json) where T : class { return ToObjectOf(typeof(T), json) as T; }
        public static object ToObject(Type type, string json) { return ToObjectOf(type, json); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object ToObjectOf(Type type, string json);
    }
}
