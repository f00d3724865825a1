// The host's UI components as script code adds and calls them: the launcher's panels, press
// feedback, the team card, the transition, and the timed actions of InvokeTool.
using System;
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    /// <summary>The waiting indicator with a line of text (from "Prefab/WaitUI"): a turning image, 5
    /// degrees every 0.05 s.</summary>
    public sealed class WaitUI : Component {
        /// <summary>Shows the indicator with a text and starts it turning (each call adds one more turn, so
        /// call it once).</summary>
        /// <param name="str">The line of text.</param>
        public void InitUI(string str) { WaitInit(handle, str); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void WaitInit(long h, string str);
    }
    /// <summary>The waiting indicator without text: a turning image.</summary>
    public sealed class InfoWaitUI : Component {}
    /// <summary>The progress panel (from "Prefab/ExtractResUI"): a fill bar and a text that ends in a whole
    /// percentage.</summary>
    public sealed class ExtractResInfoUI : Component {
        /// <summary>Sets the panel up at 0 %.</summary>
        public void InitExtractResUI() { ProgressInit(handle); }
        /// <summary>Shows progress: the bar filled to cur_num of max_num, the text followed by the whole
        /// percentage.</summary>
        /// <param name="cur_num">How much is done.</param>
        /// <param name="max_num">How much there is (0: all done, 100 %).</param>
        /// <param name="str">The text before the percentage.</param>
        public void RenewInfo(float cur_num, float max_num, string str) { ProgressRenew(handle, cur_num, max_num, str); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ProgressInit(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ProgressRenew(long h, float cur, float max, string str);
    }
    /// <summary>The prompt dialog (from "Prefab/RenewRes"): a title, a description and one button, the
    /// confirm button of the update offer or hidden.</summary>
    public sealed class PromptUI : Component {
        /// <summary>Shows the dialog as a notice (no button): the network cannot be reached.</summary>
        /// <param name="tstr">The title.</param>
        /// <param name="str">The description.</param>
        public void NotNetwork(string tstr, string str) { Notice(handle, tstr, str); }
        /// <summary>Shows the dialog as a notice (no button), such as the server's service
        /// notice.</summary>
        /// <param name="tstr">The title.</param>
        /// <param name="str">The description.</param>
        public void OpenServiceNoticeUI(string tstr, string str) { Notice(handle, tstr, str); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Notice(long h, string tstr, string str);
    }
    /// <summary>Press feedback for a button: it shrinks while pressed and, after each click, ignores clicks
    /// for 0.2 s. Added, it hooks into the node's pointer-event relay.</summary>
    public sealed class BtnDownAnimat : Component {}
    /// <summary>Press feedback: the node grows while it is pressed.</summary>
    public sealed class BuildDownAnimat : Component {}
    /// <summary>Press feedback: a highlight node shows while its node is pressed.</summary>
    public sealed class ButtonDownAn : Component {}
    /// <summary>A line-up card that the player drags and drops on a line-up slot (a node named
    /// "SortTeamBoxGird") or on another card. While dragged it follows the pointer and lets hits pass to
    /// what lies below; dropped anywhere else it jumps back.</summary>
    public sealed class MoveTeamItem : Component {}
    /// <summary>A screen transition: slides its node to the left in steps of 100, then fades the image of
    /// its child "Image (2)" and removes itself.</summary>
    public sealed class CutoverAnima : Component {}
    /// <summary>A component type that does nothing on this platform (the sample's templates name
    /// it).</summary>
    public sealed class HeroAnimation : Component {}
    /// <summary>An empty component type (templates name it).</summary>
    public sealed class GetShader : Component {}

    /// <summary>Gray-out: grays a UI subtree (the gray materials on its images and texts) and gives it its
    /// default look back, and puts a named material on one image. One object keeps every element it has
    /// gathered, so a later call covers earlier subtrees too; elements destroyed since are
    /// skipped.</summary>
    public sealed class UIShader {
        long handle = Create();
        /// <summary>Grays a subtree, or gives it its default look back.</summary>
        /// <param name="node">The top of the subtree; null or a destroyed node is ignored.</param>
        /// <param name="gray">true to gray, false for the default look.</param>
        public void SetGray(Node node, bool gray) { Gray(handle, node == null ? 0 : node.handle, gray); }
        /// <summary>Puts a named material of the app package on a node's image, or takes it off.</summary>
        /// <param name="obj">The node with the image; null is ignored.</param>
        /// <param name="sname">The material's resource name ("Shader/Unlit_ShaderGray").</param>
        /// <param name="dis">true to put it on, false for the default look.</param>
        public void SetShader(Node obj, string sname, bool dis) { Shader(handle, obj == null ? 0 : obj.handle, sname, dis); }
        /// <summary>Lets the host's gray-out object go (the runtime's finalizer thread runs it).</summary>
        ~UIShader() { Release(handle); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern long Create();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Gray(long h, long node, bool gray);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Shader(long h, long node, string sname, bool dis);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Release(long h);
    }

    /// <summary>Timed actions as stepwise tasks of a script component: they end with the component, and a
    /// callback that fails is logged and ends only its own run. The numbers they return stop
    /// them.</summary>
    public static class InvokeTool {
        /// <summary>Calls an action once, after a delay.</summary>
        /// <param name="owner">The script component the action belongs to.</param>
        /// <param name="action">The action.</param>
        /// <param name="timer">The delay in seconds of frame time.</param>
        /// <returns>The run's number for StopInvoke.</returns>
        /// <exception cref="T:System.NullReferenceException">owner or action is null.</exception>
        public static long Invoke(Behaviour owner, Action action, float timer) { return Start(owner.adaptor, action, timer, -1f); }
        /// <summary>Calls an action after a delay, then again and again at an interval, until stopped or
        /// the owner goes.</summary>
        /// <param name="owner">The script component the action belongs to.</param>
        /// <param name="action">The action.</param>
        /// <param name="timer">The delay before the first call, in seconds of frame time.</param>
        /// <param name="duration">The interval between calls, in seconds of frame time (negative: once
        /// only, as Invoke).</param>
        /// <returns>The run's number for StopInvoke.</returns>
        /// <exception cref="T:System.NullReferenceException">owner or action is null.</exception>
        public static long InvokeRepeat(Behaviour owner, Action action, float timer, float duration) {
            return Start(owner.adaptor, action, timer, duration);
        }
        /// <summary>Stops a run of Invoke or InvokeRepeat before its next call; a number that is not a
        /// running one is ignored.</summary>
        /// <param name="owner">The component that started it.</param>
        /// <param name="task">The number Invoke or InvokeRepeat returned.</param>
        public static void StopInvoke(Behaviour owner, long task) { Stop(owner.adaptor, task); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern long Start(long owner, Action action, float timer, float duration);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Stop(long owner, long task);
    }
}
