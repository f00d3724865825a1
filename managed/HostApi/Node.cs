// A scene node: its name, active flag, children by path, a scene-wide lookup, and its
// components. AddComponent<T> and GetComponent<T> are the generic forms that the host redirects
// for script components; the forms taking a type object reach host components only.
using System;
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    /// <summary>A scene node: a name, an active flag, a place among its parent's children, its placement
    /// (position, rotation, scale and the UI rectangle) and its components. Every member is called on the
    /// main thread; a member of a destroyed node raises a NullReferenceException (a kept reference to one
    /// compares equal to null).</summary>
    public sealed partial class Node : HostObject {
        /// <summary>The node's name, as paths and FindNamed look it up.</summary>
        public string name { get { return GetName(handle); } set { SetName(handle, value); } }
        /// <summary>Whether the node itself is active (its parents may still make it inactive: see
        /// activeInHierarchy).</summary>
        public bool activeSelf { get { return GetActive(handle); } }
        /// <summary>Turns the node on or off. An inactive node and its children are not drawn, hit or
        /// updated: their components' OnFrame and their tasks wait.</summary>
        /// <param name="on">true to activate.</param>
        public void SetActive(bool on) { SetActiveHandle(handle, on); }
        /// <summary>The parent node, or null for a node at the top of the scene.</summary>
        public Node parent { get { return (Node)ParentHandle(handle); } }
        /// <summary>A descendant by path of child names, "A/B" for the child B of the child A.</summary>
        /// <param name="path">Child names separated by "/".</param>
        /// <returns>The node, or null when no node is at that path.</returns>
        public Node Find(string path) { return (Node)FindHandle(handle, path); }
        /// <summary>Makes a new, active child as the last of the node's children, with a 100 x 100 UI
        /// rectangle at its parent's centre.</summary>
        /// <param name="name">The new node's name.</param>
        /// <returns>The new node.</returns>
        public Node CreateChild(string name) { return (Node)CreateChildHandle(handle, name); }
        /// <summary>The first active node of that name in the script scene (its whole tree, in scene
        /// order).</summary>
        /// <param name="name">A node name (not a path).</param>
        /// <returns>The node, or null when there is none or no script scene yet.</returns>
        public static Node FindNamed(string name) { return (Node)FindInScene(name); }

        /// <summary>Adds a component of the type to the node: a script component (a Behaviour, whose
        /// OnCreate runs at once) or a host component (Image, Text, Button, a layout group and so
        /// on).</summary>
        /// <typeparam name="T">The component's type.</typeparam>
        /// <returns>The new component, or null when the type is not a component the host can add.</returns>
        public T AddComponent<T>() where T : class { return AddComponentGeneric(handle, typeof(T)) as T; }
        /// <summary>The node's first component of the type, a derived type included
        /// (GetComponent&lt;Graphic&gt;() finds an Image), script components too.</summary>
        /// <typeparam name="T">The component's type.</typeparam>
        /// <returns>The component, or null when the node has none.</returns>
        public T GetComponent<T>() where T : class { return GetComponentGeneric(handle, typeof(T)) as T; }
        /// <summary>Adds a host component by its type object (script components need
        /// AddComponent&lt;T&gt;()).</summary>
        /// <param name="type">A host component type.</param>
        /// <returns>The new component, or null when the host has no such component.</returns>
        public object AddComponent(Type type) { return AddComponentByType(handle, type); }
        /// <summary>The node's first host component of the type (script components need
        /// GetComponent&lt;T&gt;()).</summary>
        /// <param name="type">A host component type.</param>
        /// <returns>The component, or null.</returns>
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
