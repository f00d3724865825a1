// The host's UI components as script code adds and calls them: the launcher's panels, press
// feedback, the team card, the transition, and the timed actions of InvokeTool.
using System;
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public sealed class WaitUI : Component {
        public void InitUI(string str) { WaitInit(handle, str); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void WaitInit(long h, string str);
    }
    public sealed class InfoWaitUI : Component {}
    public sealed class ExtractResInfoUI : Component {
        public void InitExtractResUI() { ProgressInit(handle); }
        public void RenewInfo(float cur_num, float max_num, string str) { ProgressRenew(handle, cur_num, max_num, str); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ProgressInit(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ProgressRenew(long h, float cur, float max, string str);
    }
    public sealed class PromptUI : Component {
        public void NotNetwork(string tstr, string str) { Notice(handle, tstr, str); }
        public void OpenServiceNoticeUI(string tstr, string str) { Notice(handle, tstr, str); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Notice(long h, string tstr, string str);
    }
    public sealed class BtnDownAnimat : Component {}
    public sealed class BuildDownAnimat : Component {}
    public sealed class ButtonDownAn : Component {}
    public sealed class MoveTeamItem : Component {}
    public sealed class CutoverAnima : Component {}
    public sealed class HeroAnimation : Component {}
    public sealed class GetShader : Component {}

    public sealed class UIShader {
        long handle = Create();
        public void SetGray(Node node, bool gray) { Gray(handle, node == null ? 0 : node.handle, gray); }
        public void SetShader(Node obj, string sname, bool dis) { Shader(handle, obj == null ? 0 : obj.handle, sname, dis); }
        ~UIShader() { Release(handle); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern long Create();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Gray(long h, long node, bool gray);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Shader(long h, long node, string sname, bool dis);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Release(long h);
    }

    // Timed actions as stepwise tasks of a script component; the handles stop them.
    public static class InvokeTool {
        public static long Invoke(Behaviour owner, Action action, float timer) { return Start(owner.adaptor, action, timer, -1f); }
        public static long InvokeRepeat(Behaviour owner, Action action, float timer, float duration) {
            return Start(owner.adaptor, action, timer, duration);
        }
        public static void StopInvoke(Behaviour owner, long task) { Stop(owner.adaptor, task); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern long Start(long owner, Action action, float timer, float duration);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Stop(long owner, long task);
    }
}
