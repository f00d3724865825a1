// Failures of script code on threads that the host does not call on (threads of the module, items
// of the thread pool, finalizers): reported in the host's log with the script's stack, and the
// client goes on (the host then ends only that thread). The runtime's hook for exceptions left
// unhandled calls ReportUnhandled on the failing thread, so a domain pays nothing for it until a
// failure comes.
using System;
using System.Runtime.CompilerServices;
using System.Threading;

namespace Hollowmere.Host {
    static class UnhandledFailures {
        static void ReportUnhandled(object exceptionObject) {
            Exception ex = exceptionObject as Exception;
            string where = "a script thread";
            if (Thread.CurrentThread.IsThreadPoolThread) where = "a thread-pool item";
            else if (Thread.CurrentThread.Name == "Finalizer") where = "a finalizer";
            string site = "an unknown method";
            if (ex != null && ex.TargetSite != null && ex.TargetSite.DeclaringType != null)
                site = ex.TargetSite.DeclaringType.FullName + "." + ex.TargetSite.Name;
            Report(site + " (on " + where + ")", exceptionObject == null ? "null" : exceptionObject.ToString());
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Report(string where, string description);
    }
}
