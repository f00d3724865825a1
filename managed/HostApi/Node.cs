// A scene node: its name, active flag, children by path, a scene-wide lookup, and its
// components. AddComponent<T> and GetComponent<T> are the generic forms that the host redirects
// for script components; the forms taking a type object reach host components only.
using System;
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public sealed partial class Node : HostObject {
        public string name { get { return GetName(handle); } set { SetName(handle, value); } }
        public bool activeSelf { get { return GetActive(handle); } }
        public void SetActive(bool on) { SetActiveHandle(handle, on); }
        public Node parent { get { return (Node)ParentHandle(handle); } }
        public Node Find(string path) { return (Node)FindHandle(handle, path); }
        public Node CreateChild(string name) { return (Node)CreateChildHandle(handle, name); }
        // The first active node of that name in the scene.
        public static Node FindNamed(string name) { return (Node)FindInScene(name); }

        public T AddComponent<T>() where T : class { return AddComponentGeneric(handle, typeof(T)) as T; }
        public T GetComponent<T>() where T : class { return GetComponentGeneric(handle, typeof(T)) as T; }
        public object AddComponent(Type type) { return AddComponentByType(handle, type); }
        public object GetComponent(Type type) { return GetComponentByType(handle, type); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetName(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetName(long h, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetActive(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetActiveHandle(long h, bool on);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object ParentHandle(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object FindHandle(long h, string path);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object CreateChildHandle(long h, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object FindInScene(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object AddComponentGeneric(long h, Type type);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object GetComponentGeneric(long h, Type type);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object AddComponentByType(long h, Type type);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object GetComponentByType(long h, Type type);
    }
}
