// Turns the host API assembly's documentation comments into the module authors' reference: one
// Markdown page per family (a source file of managed/HostApi/) and an index page. With --check it
// writes nothing and fails, naming them, on a public type or member without a summary and on a
// page that differs from the one the sources give.
//   HostApiReference.exe --assembly DLL --xml DOC.xml --sources DIR --out DIR [--check]
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Text;
using System.Text.RegularExpressions;
using System.Xml;

static class HostApiReference {
    const string Regenerate = "cmake --build build --target host_api_reference";

    // A public type or member with its documentation, where it is declared and how it reads.
    sealed class Entry {
        public string id;         // the documentation id ("M:Hollowmere.Host.Node.Find(System.String)")
        public string heading;    // "Node.Find(string)"
        public string signature;  // "public Node Find(string path)"
        public XmlElement doc;    // the <member> element, or null
        public string family;     // the source file's name without ".cs"
        public int order;         // the documentation file's order (the sources' order)
        public Type type;         // the declaring type (for a type: itself)
        public bool isType;
    }

    sealed class Source {
        public string family;
        public string intro;         // the file's opening comment
        public List<string> lines;   // without comments
    }

    static int Main(string[] args) {
        try {
            return Run(args);
        } catch (ReferenceError e) {
            Console.Error.WriteLine("host API reference: " + e.Message);
            return 1;
        }
    }

    sealed class ReferenceError : Exception {
        public ReferenceError(string m) : base(m) {}
    }

    static int Run(string[] args) {
        string assembly = null, xml = null, sources = null, output = null;
        bool check = false;
        for (int i = 0; i < args.Length; i++) {
            Func<string> value = () => {
                if (i + 1 >= args.Length) throw new ReferenceError(args[i] + " needs a value");
                return args[++i];
            };
            switch (args[i]) {
            case "--assembly": assembly = value(); break;
            case "--xml": xml = value(); break;
            case "--sources": sources = value(); break;
            case "--out": output = value(); break;
            case "--check": check = true; break;
            default: throw new ReferenceError("unknown argument \"" + args[i] + "\"");
            }
        }
        if (assembly == null || xml == null || sources == null || output == null)
            throw new ReferenceError("usage: HostApiReference.exe --assembly DLL --xml DOC.xml --sources DIR --out DIR [--check]");

        var docs = ReadDocs(xml);
        var files = ReadSources(sources);
        Assembly asm;
        try {
            asm = Assembly.LoadFile(Path.GetFullPath(assembly));
        } catch (Exception e) {
            throw new ReferenceError("cannot load " + assembly + ": " + e.Message);
        }
        var entries = Collect(asm, docs, files);

        var missing = entries.Where(e => Summary(e.doc) == "").Select(e => e.id.Substring(2)).ToList();
        var pages = Render(entries, files);
        string shown = output.TrimEnd('/');

        if (!check) {
            Directory.CreateDirectory(output);
            foreach (var p in pages) WriteIfChanged(Path.Combine(output, p.Key), p.Value);
            foreach (string f in Directory.GetFiles(output, "*.md"))
                if (!pages.ContainsKey(Path.GetFileName(f))) File.Delete(f);
            foreach (string m in missing) Console.Error.WriteLine("host API reference: no documentation comment on " + m);
            return missing.Count == 0 ? 0 : 1;
        }

        int faults = 0;
        foreach (string m in missing) {
            Console.Error.WriteLine("missing documentation comment: " + m);
            faults++;
        }
        foreach (var p in pages) {
            string path = Path.Combine(output, p.Key);
            if (!File.Exists(path)) {
                Console.Error.WriteLine("stale page: " + shown + "/" + p.Key + " is missing");
                faults++;
            } else if (File.ReadAllText(path, Encoding.UTF8) != p.Value) {
                Console.Error.WriteLine("stale page: " + shown + "/" + p.Key + " differs from what the sources give");
                faults++;
            }
        }
        if (Directory.Exists(output)) {
            foreach (string f in Directory.GetFiles(output, "*.md").OrderBy(f => f, StringComparer.Ordinal)) {
                if (pages.ContainsKey(Path.GetFileName(f))) continue;
                Console.Error.WriteLine("stale page: " + shown + "/" + Path.GetFileName(f) + " belongs to no family");
                faults++;
            }
        }
        if (faults > 0) {
            Console.Error.WriteLine("the reference is out of date; regenerate it with: " + Regenerate);
            return 1;
        }
        Console.WriteLine("host API reference: " + pages.Count + " pages, " + entries.Count + " documented entries, up to date");
        return 0;
    }

    // ---- inputs ----

    static Dictionary<string, KeyValuePair<int, XmlElement>> ReadDocs(string path) {
        var doc = new XmlDocument();
        try {
            doc.Load(path);
        } catch (Exception e) {
            throw new ReferenceError("cannot read " + path + ": " + e.Message);
        }
        var result = new Dictionary<string, KeyValuePair<int, XmlElement>>(StringComparer.Ordinal);
        int n = 0;
        foreach (XmlElement m in doc.SelectNodes("/doc/members/member")) {
            string name = m.GetAttribute("name");
            if (name != "" && !result.ContainsKey(name)) result[name] = new KeyValuePair<int, XmlElement>(n++, m);
        }
        return result;
    }

    static List<Source> ReadSources(string dir) {
        if (!Directory.Exists(dir)) throw new ReferenceError("no source folder " + dir);
        var list = new List<Source>();
        foreach (string f in Directory.GetFiles(dir, "*.cs").OrderBy(f => f, StringComparer.Ordinal)) {
            var s = new Source { family = Path.GetFileNameWithoutExtension(f), lines = new List<string>() };
            var intro = new List<string>();
            bool opening = true;
            foreach (string raw in File.ReadAllLines(f, Encoding.UTF8)) {
                string t = raw.Trim();
                if (opening && t.StartsWith("//") && !t.StartsWith("///")) {
                    intro.Add(t.Substring(2).Trim());
                    continue;
                }
                opening = false;
                if (t.StartsWith("//")) continue;
                int c = raw.IndexOf(" //", StringComparison.Ordinal);
                s.lines.Add(c >= 0 ? raw.Substring(0, c) : raw);
            }
            s.intro = string.Join(" ", intro).Trim();
            list.Add(s);
        }
        return list;
    }

    // ---- what is public ----

    static List<Entry> Collect(Assembly asm, Dictionary<string, KeyValuePair<int, XmlElement>> docs, List<Source> files) {
        var entries = new List<Entry>();
        Type[] types;
        try {
            types = asm.GetExportedTypes();
        } catch (Exception e) {
            throw new ReferenceError("cannot list the assembly's types: " + e.Message);
        }
        const BindingFlags all = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance |
                                 BindingFlags.Static | BindingFlags.DeclaredOnly;
        foreach (Type t in types) {
            var typeFiles = DeclaringFiles(t, files);
            if (typeFiles.Count == 0) throw new ReferenceError("cannot find the file that declares " + TypeId(t));
            entries.Add(Make("T:" + TypeId(t), TypeHeading(t), TypeSignature(t), t, true, HomeFile(t, typeFiles, files), docs));
            if (typeof(Delegate).IsAssignableFrom(t)) continue;
            foreach (MemberInfo m in t.GetMembers(all)) {
                if (!Visible(m) || m is Type) continue;
                string id = MemberId(m);
                if (id == null) continue;
                // The constructor the compiler adds to a class that declares none.
                // (One written without a comment is refused by the compiler's own check.)
                if (m is ConstructorInfo && !docs.ContainsKey(id) && ((ConstructorInfo)m).GetParameters().Length == 0)
                    continue;
                string family = typeFiles.Count == 1 ? typeFiles[0] : MemberFile(t, m, typeFiles, files);
                entries.Add(Make(id, MemberHeading(m), MemberSignature(m), t, false, family, docs));
            }
        }
        // Types and members in the order of the sources (the documentation file keeps it); a
        // member without documentation goes last in its type, by name.
        return entries.OrderBy(e => e.order).ThenBy(e => e.id, StringComparer.Ordinal).ToList();
    }

    static Entry Make(string id, string heading, string signature, Type t, bool isType, string family,
                      Dictionary<string, KeyValuePair<int, XmlElement>> docs) {
        KeyValuePair<int, XmlElement> d;
        bool found = docs.TryGetValue(id, out d);
        return new Entry { id = id, heading = heading, signature = signature, type = t, isType = isType, family = family,
                           doc = found ? d.Value : null, order = found ? d.Key : int.MaxValue };
    }

    static bool Visible(MemberInfo m) {
        if (m.GetCustomAttributes(typeof(System.Runtime.CompilerServices.CompilerGeneratedAttribute), false).Length > 0)
            return false;
        var method = m as MethodBase;
        if (method != null) {
            if (method.IsSpecialName && !(method is ConstructorInfo) && !method.Name.StartsWith("op_")) return false;
            if (method.IsStatic && method is ConstructorInfo) return false;
            return method.IsPublic || method.IsFamily || method.IsFamilyOrAssembly;
        }
        var field = m as FieldInfo;
        if (field != null) return !field.IsSpecialName && (field.IsPublic || field.IsFamily || field.IsFamilyOrAssembly);
        var property = m as PropertyInfo;
        if (property != null) return property.GetAccessors(true).Any(a => a.IsPublic || a.IsFamily || a.IsFamilyOrAssembly);
        var ev = m as EventInfo;
        if (ev != null) {
            MethodInfo add = ev.GetAddMethod(true);
            return add != null && (add.IsPublic || add.IsFamily || add.IsFamilyOrAssembly);
        }
        return false;
    }

    // The files whose code (comments left out) declares the type; for a nested type, its outermost type's.
    static List<string> DeclaringFiles(Type t, List<Source> files) {
        Type outer = t;
        while (outer.DeclaringType != null) outer = outer.DeclaringType;
        string name = Regex.Escape(Plain(outer.Name));
        var declaration = new Regex(@"\b(class|struct|enum|interface)\s+" + name + @"\b|\bdelegate\s+[^;(]*\b" + name + @"\s*[<(]");
        return files.Where(f => f.lines.Any(l => declaration.IsMatch(l))).Select(f => f.family).ToList();
    }

    // Where a type split over files is described: the file named after it, or else the one
    // whose declaration names its base type, or else the first.
    static string HomeFile(Type t, List<string> typeFiles, List<Source> files) {
        if (typeFiles.Count == 1) return typeFiles[0];
        string name = Plain(t.Name);
        if (typeFiles.Contains(name)) return name;
        var based = new Regex(@"\b(class|struct|interface)\s+" + Regex.Escape(name) + @"\b[^{]*:");
        var withBase = files.Where(f => typeFiles.Contains(f.family) && f.lines.Any(l => based.IsMatch(l))).ToList();
        return withBase.Count == 1 ? withBase[0].family : typeFiles[0];
    }

    // Of the files of a partial type, the one with a public or protected declaration line naming the member.
    static string MemberFile(Type t, MemberInfo m, List<string> typeFiles, List<Source> files) {
        string name = m is ConstructorInfo ? Plain(t.Name) : m.Name;
        if (m is PropertyInfo && ((PropertyInfo)m).GetIndexParameters().Length > 0) name = "this";
        var line = new Regex(@"^\s*(public|protected)\b[^=(]*?(?<![\w.])" + Regex.Escape(name) + @"\b");
        var found = files.Where(f => typeFiles.Contains(f.family) && f.lines.Any(l => line.IsMatch(l)))
                         .Select(f => f.family).ToList();
        if (found.Count != 1)
            throw new ReferenceError("cannot tell which file of " + TypeId(t) + " declares " + m.Name +
                                     (found.Count == 0 ? " (none does)" : " (" + string.Join(", ", found) + " do)"));
        return found[0];
    }

    // ---- documentation ids ----

    static string Plain(string name) {
        int tick = name.IndexOf('`');
        return tick < 0 ? name : name.Substring(0, tick);
    }

    static string TypeId(Type t) {
        if (t.IsNested) return TypeId(t.DeclaringType) + "." + t.Name;
        return string.IsNullOrEmpty(t.Namespace) ? t.Name : t.Namespace + "." + t.Name;
    }

    static string ParamId(Type t) {
        if (t.IsByRef) return ParamId(t.GetElementType()) + "@";
        if (t.IsPointer) return ParamId(t.GetElementType()) + "*";
        if (t.IsArray) {
            int rank = t.GetArrayRank();
            return ParamId(t.GetElementType()) + (rank == 1 ? "[]" : "[" + string.Join(",", Enumerable.Repeat("0:", rank)) + "]");
        }
        if (t.IsGenericParameter) return (t.DeclaringMethod != null ? "``" : "`") + t.GenericParameterPosition;
        if (t.IsGenericType) {
            string outer = t.IsNested ? ParamId(t.DeclaringType) + "." : (string.IsNullOrEmpty(t.Namespace) ? "" : t.Namespace + ".");
            return outer + Plain(t.Name) + "{" + string.Join(",", t.GetGenericArguments().Select(ParamId)) + "}";
        }
        return TypeId(t);
    }

    static string Parameters(ParameterInfo[] ps) {
        return ps.Length == 0 ? "" : "(" + string.Join(",", ps.Select(p => ParamId(p.ParameterType))) + ")";
    }

    static string MemberId(MemberInfo m) {
        string owner = TypeId(m.DeclaringType);
        var ctor = m as ConstructorInfo;
        if (ctor != null) return "M:" + owner + ".#ctor" + Parameters(ctor.GetParameters());
        var method = m as MethodInfo;
        if (method != null) {
            string id = "M:" + owner + "." + method.Name;
            if (method.IsGenericMethodDefinition) id += "``" + method.GetGenericArguments().Length;
            id += Parameters(method.GetParameters());
            if (method.Name == "op_Implicit" || method.Name == "op_Explicit") id += "~" + ParamId(method.ReturnType);
            return id;
        }
        var property = m as PropertyInfo;
        if (property != null) return "P:" + owner + "." + property.Name + Parameters(property.GetIndexParameters());
        if (m is FieldInfo) return "F:" + owner + "." + m.Name;
        if (m is EventInfo) return "E:" + owner + "." + m.Name;
        return null;
    }

    // ---- how members read in C# ----

    static readonly Dictionary<Type, string> Keywords = new Dictionary<Type, string> {
        {typeof(void), "void"}, {typeof(bool), "bool"}, {typeof(byte), "byte"}, {typeof(sbyte), "sbyte"},
        {typeof(short), "short"}, {typeof(ushort), "ushort"}, {typeof(int), "int"}, {typeof(uint), "uint"},
        {typeof(long), "long"}, {typeof(ulong), "ulong"}, {typeof(float), "float"}, {typeof(double), "double"},
        {typeof(decimal), "decimal"}, {typeof(char), "char"}, {typeof(string), "string"}, {typeof(object), "object"},
    };

    static string TypeName(Type t) {
        if (t.IsByRef) return TypeName(t.GetElementType());
        if (t.IsArray) return TypeName(t.GetElementType()) + "[" + new string(',', t.GetArrayRank() - 1) + "]";
        if (t.IsPointer) return TypeName(t.GetElementType()) + "*";
        string k;
        if (Keywords.TryGetValue(t, out k)) return k;
        if (t.IsGenericParameter) return t.Name;
        string name = Plain(t.Name);
        if (t.IsNested && !t.IsGenericParameter) name = TypeName(t.DeclaringType) + "." + name;
        if (t.IsGenericType) {
            Type[] a = t.GetGenericArguments();
            if (t.IsNested) a = a.Skip(t.DeclaringType.GetGenericArguments().Length).ToArray();
            if (a.Length > 0) name += "<" + string.Join(", ", a.Select(TypeName)) + ">";
        }
        return name;
    }

    static string TypeHeading(Type t) { return TypeName(t); }

    static string TypeSignature(Type t) {
        var sb = new StringBuilder(t.IsPublic || t.IsNestedPublic ? "public " : "protected ");
        if (typeof(Delegate).IsAssignableFrom(t) && t != typeof(Delegate)) {
            MethodInfo invoke = t.GetMethod("Invoke");
            return sb + "delegate " + TypeName(invoke.ReturnType) + " " + TypeName(t) + ParameterList(invoke.GetParameters());
        }
        if (t.IsEnum) return sb + "enum " + TypeName(t);
        if (t.IsValueType) sb.Append("struct ");
        else if (t.IsInterface) sb.Append("interface ");
        else {
            if (t.IsAbstract && t.IsSealed) sb.Append("static ");
            else if (t.IsAbstract) sb.Append("abstract ");
            else if (t.IsSealed) sb.Append("sealed ");
            sb.Append("class ");
        }
        sb.Append(TypeName(t));
        var bases = new List<string>();
        if (t.BaseType != null && t.BaseType != typeof(object) && t.BaseType != typeof(ValueType)) bases.Add(TypeName(t.BaseType));
        Type[] own = t.GetInterfaces();
        if (t.BaseType != null) own = own.Except(t.BaseType.GetInterfaces()).ToArray();
        bases.AddRange(own.Select(TypeName).OrderBy(n => n, StringComparer.Ordinal));
        if (bases.Count > 0) sb.Append(" : " + string.Join(", ", bases));
        return sb.ToString();
    }

    static string ParameterList(ParameterInfo[] ps) {
        return "(" + string.Join(", ", ps.Select(p => {
            string prefix = p.ParameterType.IsByRef ? (p.IsOut ? "out " : "ref ") : "";
            if (p.GetCustomAttributes(typeof(ParamArrayAttribute), false).Length > 0) prefix = "params ";
            string s = prefix + TypeName(p.ParameterType) + " " + p.Name;
            if (p.IsOptional && p.RawDefaultValue != DBNull.Value) s += " = " + Literal(p.RawDefaultValue);
            return s;
        })) + ")";
    }

    static string Literal(object v) {
        if (v == null) return "null";
        if (v is string) return "\"" + v + "\"";
        if (v is bool) return (bool)v ? "true" : "false";
        if (v is float) return ((float)v).ToString("R", System.Globalization.CultureInfo.InvariantCulture) + "f";
        if (v is double) return ((double)v).ToString("R", System.Globalization.CultureInfo.InvariantCulture);
        return Convert.ToString(v, System.Globalization.CultureInfo.InvariantCulture);
    }

    static string Access(MethodBase m) {
        return m.IsPublic ? "public" : "protected";
    }

    static string Modifiers(MethodBase m) {
        var sb = new StringBuilder(Access(m));
        if (m.IsStatic) sb.Append(" static");
        else if (m.IsAbstract && !m.DeclaringType.IsInterface) sb.Append(" abstract");
        else if (m.IsVirtual && !m.IsFinal) {
            var mi = m as MethodInfo;
            sb.Append(mi != null && mi.GetBaseDefinition().DeclaringType != m.DeclaringType ? " override" : " virtual");
        } else if (m.IsVirtual && m is MethodInfo && ((MethodInfo)m).GetBaseDefinition().DeclaringType != m.DeclaringType) {
            sb.Append(" sealed override");
        }
        return sb.ToString();
    }

    static string MemberHeading(MemberInfo m) {
        string owner = TypeName(m.DeclaringType);
        var ctor = m as ConstructorInfo;
        if (ctor != null) return owner + "(" + string.Join(", ", ctor.GetParameters().Select(p => TypeName(p.ParameterType))) + ")";
        var method = m as MethodInfo;
        if (method != null) {
            string name = OperatorName(method);
            if (method.IsGenericMethodDefinition) name += "<" + string.Join(", ", method.GetGenericArguments().Select(a => a.Name)) + ">";
            return owner + "." + name + "(" + string.Join(", ", method.GetParameters().Select(p => TypeName(p.ParameterType))) + ")";
        }
        var property = m as PropertyInfo;
        if (property != null && property.GetIndexParameters().Length > 0)
            return owner + "[" + string.Join(", ", property.GetIndexParameters().Select(p => TypeName(p.ParameterType))) + "]";
        return owner + "." + m.Name;
    }

    static bool IsFinalizer(MethodInfo m) {
        return m.Name == "Finalize" && m.GetParameters().Length == 0 && m.GetBaseDefinition().DeclaringType == typeof(object);
    }

    // "operator ==", "implicit operator Vector3", "~UIShader", or a method's own name.
    static string OperatorName(MethodInfo m) {
        if (IsFinalizer(m)) return "~" + Plain(m.DeclaringType.Name);
        if (!m.IsSpecialName || !m.Name.StartsWith("op_")) return m.Name;
        string o = Operator(m);
        return o.Contains("operator") ? o : "operator " + o;
    }

    static string Operator(MethodInfo m) {
        switch (m.Name) {
        case "op_Equality": return "==";
        case "op_Inequality": return "!=";
        case "op_Addition": return "+";
        case "op_Subtraction": return "-";
        case "op_Multiply": return "*";
        case "op_Division": return "/";
        case "op_UnaryNegation": return "-";
        case "op_LessThan": return "<";
        case "op_GreaterThan": return ">";
        case "op_Implicit": return "implicit operator " + TypeName(m.ReturnType);
        case "op_Explicit": return "explicit operator " + TypeName(m.ReturnType);
        default: return m.Name.Substring(3);
        }
    }

    static string MemberSignature(MemberInfo m) {
        var ctor = m as ConstructorInfo;
        if (ctor != null) return Access(ctor) + " " + Plain(m.DeclaringType.Name) + ParameterList(ctor.GetParameters());
        var method = m as MethodInfo;
        if (method != null) {
            if (IsFinalizer(method)) return OperatorName(method) + "()";
            if (method.Name == "op_Implicit" || method.Name == "op_Explicit")
                return Access(method) + " static " + Operator(method) + ParameterList(method.GetParameters());
            string name = OperatorName(method);
            if (method.IsGenericMethodDefinition) {
                name += "<" + string.Join(", ", method.GetGenericArguments().Select(a => a.Name)) + ">";
            }
            string s = Modifiers(method) + " " + TypeName(method.ReturnType) + " " + name + ParameterList(method.GetParameters());
            if (method.IsGenericMethodDefinition) {
                foreach (Type a in method.GetGenericArguments()) {
                    var c = new List<string>();
                    var attrs = a.GenericParameterAttributes;
                    if ((attrs & GenericParameterAttributes.ReferenceTypeConstraint) != 0) c.Add("class");
                    if ((attrs & GenericParameterAttributes.NotNullableValueTypeConstraint) != 0) c.Add("struct");
                    c.AddRange(a.GetGenericParameterConstraints().Where(x => x != typeof(ValueType)).Select(TypeName));
                    if ((attrs & GenericParameterAttributes.DefaultConstructorConstraint) != 0 &&
                        (attrs & GenericParameterAttributes.NotNullableValueTypeConstraint) == 0) c.Add("new()");
                    if (c.Count > 0) s += " where " + a.Name + " : " + string.Join(", ", c);
                }
            }
            return s;
        }
        var property = m as PropertyInfo;
        if (property != null) {
            MethodInfo get = property.GetGetMethod(true), set = property.GetSetMethod(true);
            Func<MethodInfo, bool> shown = a => a != null && (a.IsPublic || a.IsFamily || a.IsFamilyOrAssembly);
            MethodInfo first = shown(get) ? get : set;
            string name = property.GetIndexParameters().Length > 0
                              ? "this[" + ParameterList(property.GetIndexParameters()).Trim('(', ')') + "]"
                              : property.Name;
            string accessors = (shown(get) ? "get; " : "") +
                               (shown(set) ? (Access(set) != Access(first) ? Access(set) + " " : "") + "set; " : "");
            return Modifiers(first) + " " + TypeName(property.PropertyType) + " " + name + " { " + accessors + "}";
        }
        var field = m as FieldInfo;
        if (field != null) {
            string access = field.IsPublic ? "public" : "protected";
            if (field.DeclaringType.IsEnum) return field.Name + " = " + Convert.ToString(field.GetRawConstantValue(), System.Globalization.CultureInfo.InvariantCulture);
            string mods = field.IsLiteral ? " const" : (field.IsStatic ? " static" : "") + (field.IsInitOnly ? " readonly" : "");
            string s = access + mods + " " + TypeName(field.FieldType) + " " + field.Name;
            if (field.IsLiteral) s += " = " + Literal(field.GetRawConstantValue());
            return s;
        }
        var ev = m as EventInfo;
        if (ev != null) return Modifiers(ev.GetAddMethod(true)) + " event " + TypeName(ev.EventHandlerType) + " " + ev.Name;
        return m.Name;
    }

    // ---- the documentation's text as Markdown ----

    static string Summary(XmlElement doc) {
        if (doc == null) return "";
        var s = doc.SelectSingleNode("summary") as XmlElement;
        return s == null ? "" : Text(s);
    }

    static string Text(XmlNode node) {
        var sb = new StringBuilder();
        Inline(node, sb);
        // Paragraphs keep their breaks; the lines within one are joined.
        var paragraphs = sb.ToString().Split(new[] {"\u0001"}, StringSplitOptions.None)
                             .Select(p => Regex.Replace(p, @"\s+", " ").Trim())
                             .Where(p => p != "");
        return string.Join("\n\n", paragraphs);
    }

    static void Inline(XmlNode node, StringBuilder sb) {
        foreach (XmlNode child in node.ChildNodes) {
            if (child is XmlText || child is XmlWhitespace || child is XmlSignificantWhitespace || child is XmlCDataSection) {
                sb.Append(Escape(child.Value));
                continue;
            }
            var e = child as XmlElement;
            if (e == null) continue;
            switch (e.Name) {
            case "c": sb.Append("`" + e.InnerText.Trim() + "`"); break;
            case "code": sb.Append("\u0001```csharp\n" + e.InnerText.Trim('\n') + "\n```\u0001"); break;
            case "para": sb.Append("\u0001"); Inline(e, sb); sb.Append("\u0001"); break;
            case "see":
            case "seealso": {
                string target = e.GetAttribute("cref");
                if (target == "") target = e.GetAttribute("langword");
                string shown = e.InnerText.Trim();
                sb.Append("`" + (shown != "" ? shown : CrefName(target)) + "`");
                break;
            }
            case "paramref":
            case "typeparamref": sb.Append("`" + e.GetAttribute("name") + "`"); break;
            default: Inline(e, sb); break;
            }
        }
    }

    // Markdown would read these as markup in running text.
    static string Escape(string s) {
        return s.Replace("*", "\\*").Replace("_", "\\_").Replace("<", "&lt;").Replace(">", "&gt;");
    }

    // "M:Hollowmere.Host.Node.Find(System.String)" -> "Node.Find"
    static string CrefName(string cref) {
        string s = cref.Length > 2 && cref[1] == ':' ? cref.Substring(2) : cref;
        int paren = s.IndexOf('(');
        if (paren >= 0) s = s.Substring(0, paren);
        if (s.StartsWith("Hollowmere.Host.")) s = s.Substring("Hollowmere.Host.".Length);
        else if (s.StartsWith("System.")) s = s.Substring(s.LastIndexOf('.') + 1);
        s = Regex.Replace(s, @"`+\d+", "");
        return s.Replace("#ctor", "constructor");
    }

    // ---- pages ----

    static SortedDictionary<string, string> Render(List<Entry> entries, List<Source> files) {
        var pages = new SortedDictionary<string, string>(StringComparer.Ordinal);
        var index = new StringBuilder();
        index.Append("# The host API for module authors\n\n");
        index.Append("What a script module reaches in the host, from `Hollowmere.Host.dll` (built from `managed/HostApi/`).\n");
        index.Append("One page per family, a source file of `managed/HostApi/` whose host side is its snake\\_case twin\n");
        index.Append("in `src/bindings/`. These pages are made from the sources' documentation comments; regenerate them\n");
        index.Append("with `" + Regenerate + "` (a test fails when they are out of date).\n\n");
        index.Append("What holds for every member unless its page says otherwise: it is called on the main thread\n");
        index.Append("(`InitGame`, lifecycle methods, tasks and every callback the host makes run there; a host member\n");
        index.Append("called from another thread raises `InvalidOperationException`); a member of a destroyed node or\n");
        index.Append("component raises `NullReferenceException` or reads a default, as its entry says; a script method\n");
        index.Append("handed to the host must have a delegate shape the module registers, or the member raises\n");
        index.Append("`InvalidOperationException` naming the shape. Times are seconds of frame time (the virtual clock\n");
        index.Append("in tests), sizes and positions canvas units unless pixels are named.\n\n");
        index.Append("| Family | Types |\n|---|---|\n");
        foreach (Source f in files) {
            var typesHere = TypesOf(entries, f.family);
            if (typesHere.Count == 0) continue;
            var sb = new StringBuilder();
            sb.Append("# " + f.family + "\n\n");
            if (f.intro != "") sb.Append(Escape(f.intro) + "\n\n");
            sb.Append("Source: `managed/HostApi/" + f.family + ".cs` (host side: `src/bindings/" + SnakeCase(f.family) +
                      ".cpp`). [All families](README.md)\n");
            foreach (Type t in typesHere) {
                Entry te = entries.First(e => e.isType && e.type == t);
                sb.Append("\n## `" + te.heading + "`\n\n");
                sb.Append("```csharp\n" + te.signature + "\n```\n\n");
                Describe(te, sb);
                if (te.family != f.family) sb.Append("More of " + Plain(t.Name) + " on the page [" + te.family + "](" + te.family + ".md).\n\n");
                foreach (Entry m in entries.Where(e => !e.isType && e.type == t && e.family == f.family)) {
                    sb.Append("### `" + m.heading + "`\n\n");
                    sb.Append("```csharp\n" + m.signature + "\n```\n\n");
                    Describe(m, sb);
                }
            }
            pages[f.family + ".md"] = sb.ToString().TrimEnd('\n') + "\n";
            index.Append("| [" + f.family + "](" + f.family + ".md) | " +
                         string.Join(", ", typesHere.Select(t => "`" + TypeName(t) + "`")) + " |\n");
        }
        pages["README.md"] = index.ToString();
        return pages;
    }

    // "UiElements" -> "ui_elements": the name of the family's twin on the host side.
    static string SnakeCase(string family) {
        return Regex.Replace(family, @"(?<=[a-z0-9])([A-Z])", "_$1").ToLowerInvariant();
    }

    // The types with a section on the family's page: those declared there and those with members there.
    static List<Type> TypesOf(List<Entry> entries, string family) {
        var seen = new List<Type>();
        foreach (Entry e in entries)
            if (e.family == family && !seen.Contains(e.type)) seen.Add(e.type);
        return seen;
    }

    static void Describe(Entry e, StringBuilder sb) {
        string summary = Summary(e.doc);
        sb.Append((summary != "" ? summary : "(no documentation comment)") + "\n\n");
        if (e.doc == null) return;
        var items = new List<string>();
        foreach (XmlElement p in e.doc.SelectNodes("typeparam")) items.Add("- `" + p.GetAttribute("name") + "`: " + Text(p));
        foreach (XmlElement p in e.doc.SelectNodes("param")) items.Add("- `" + p.GetAttribute("name") + "`: " + Text(p));
        var returns = e.doc.SelectSingleNode("returns");
        if (returns != null && Text(returns) != "") items.Add("- Returns: " + Text(returns));
        var value = e.doc.SelectSingleNode("value");
        if (value != null && Text(value) != "") items.Add("- Value: " + Text(value));
        foreach (XmlElement x in e.doc.SelectNodes("exception"))
            items.Add("- Throws `" + CrefName(x.GetAttribute("cref")) + "`: " + Text(x));
        if (items.Count > 0) sb.Append(string.Join("\n", items) + "\n\n");
        var remarks = e.doc.SelectSingleNode("remarks");
        if (remarks != null && Text(remarks) != "") sb.Append(Text(remarks) + "\n\n");
    }

    // Through a temporary file and a rename, so a page is never left half written.
    static void WriteIfChanged(string path, string text) {
        if (File.Exists(path) && File.ReadAllText(path, Encoding.UTF8) == text) return;
        string temporary = path + ".tmp";
        File.WriteAllText(temporary, text, new UTF8Encoding(false));
        if (File.Exists(path)) File.Replace(temporary, path, null);
        else File.Move(temporary, path);
    }
}
