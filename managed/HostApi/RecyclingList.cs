// The recycling list: a scroll view of any number of items that keeps row nodes only for the
// items that show (and a row or two either side), and asks the module to fill a row for an index.
using System;
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    /// <summary>
    /// A list of any number of items in a <see cref="ScrollView"/> (the one on the same node unless
    /// <see cref="scrollView"/> names another) that holds row nodes only for the items that meet the
    /// view, and <see cref="margin"/> rows beyond each end. Rows follow one another from the top of the
    /// scroll view's content (from its left edge when <see cref="horizontal"/>) every
    /// <see cref="rowSize"/> plus <see cref="spacing"/>; the list sets the content's length. A row that
    /// scrolls out is filled again for an item that scrolls in, so a row's look must come from its fill
    /// alone: set everything the fill of any other item may have changed.
    /// </summary>
    public sealed class RecyclingList : Component {
        /// <summary>How many items the list has; a negative count is taken as none. The item at the
        /// view's top stays there as the count changes, as far as the content still reaches.</summary>
        public int itemCount { get { return GetCount(handle); } set { SetCount(handle, value); } }

        /// <summary>The extent of a row along the list: its height (its width in a horizontal list), in
        /// canvas units. A value that is not a number above 0 raises an <see cref="ArgumentException"/>.</summary>
        public float rowSize { get { return GetNumber(handle, 0); } set { SetNumber(handle, 0, value); } }

        /// <summary>The room between two rows (0 or more).</summary>
        public float spacing { get { return GetNumber(handle, 1); } set { SetNumber(handle, 1, value); } }

        /// <summary>The room before the first row and after the last (0 or more).</summary>
        public float padding { get { return GetNumber(handle, 2); } set { SetNumber(handle, 2, value); } }

        /// <summary>Rows kept beyond each end of the view, so that a fast scroll shows no gap before the
        /// list catches up: 0 to 8, 1 unless set.</summary>
        public int margin { get { return (int)GetNumber(handle, 3); } set { SetNumber(handle, 3, value); } }

        /// <summary>Whether the items run from left to right instead of from the top down. Set it
        /// before <see cref="itemCount"/>: the list sizes its content along its axis once it has a
        /// count.</summary>
        public bool horizontal { get { return GetNumber(handle, 4) != 0; } set { SetNumber(handle, 4, value ? 1 : 0); } }

        /// <summary>Whether each row takes the content's width (its height, in a horizontal list); when
        /// off, rows keep their own and are centred across the content. On unless set.</summary>
        public bool fitRowsAcross { get { return GetNumber(handle, 5) != 0; } set { SetNumber(handle, 5, value ? 1 : 0); } }

        /// <summary>The scroll view the list lays its rows out in (the one on its own node unless
        /// set).</summary>
        public ScrollView scrollView {
            get { return (ScrollView)GetView(handle); }
            set { SetView(handle, ReferenceEquals(value, null) ? 0 : value.handle); }
        }

        /// <summary>Rows are made from the app package's UI template of this name (for instance
        /// "Prefab/Row").</summary>
        public void SetRowTemplate(string templateName) { SetSource(handle, null, templateName); }

        /// <summary>Rows are made from a template of a loaded resource bundle.</summary>
        public void SetRowTemplate(ResourceBundle bundle, string templateName) {
            if (ReferenceEquals(bundle, null)) throw new ArgumentNullException("bundle");
            SetSource(handle, bundle.name, templateName);
        }

        /// <summary>Runs once for each new row node, before its first fill: build its children there
        /// (on an empty node named "Row" when no template is set) or add its buttons and listeners. A
        /// listener of a row reads the row's item with <see cref="IndexOfRow"/> when it runs, since the
        /// row shows other items as the list scrolls.</summary>
        public void SetRowCreated(Action<Node> created) {
            Lists.RequireShape("callback(Node)");
            SetCreated(handle, created, created);
        }

        /// <summary>Fills a row for an item: called with the row node and the item's index each time a
        /// row is given an item, and again for the shown rows on <see cref="Refresh"/>. The rows that
        /// show are filled at once.</summary>
        public void SetFillRow(Action<Node, int> fill) {
            Lists.RequireShape("callback(Node)");
            if (fill == null) {
                SetFill(handle, null, null);
                return;
            }
            // The host hands over the row; its index is asked for here, so the fill takes both.
            long list = handle;
            Action<Node> row = n => fill(n, IndexOf(list, n == null ? 0 : n.handle));
            SetFill(handle, row, fill);
        }

        /// <summary>Fills every row that shows again (the items' data changed).</summary>
        public void Refresh() { RefreshRows(handle, -1); }

        /// <summary>Fills the row of that item again, if it shows.</summary>
        public void RefreshItem(int index) { if (index >= 0) RefreshRows(handle, index); }

        /// <summary>Scrolls so that the item starts at the view's top (left) edge, as far as the content
        /// reaches, and stops any glide.</summary>
        public void ScrollTo(int index) { Scroll(handle, index); }

        /// <summary>The index of the item a row shows now, or -1 for a node that is not one of the
        /// list's shown rows.</summary>
        public int IndexOfRow(Node row) { return IndexOf(handle, ReferenceEquals(row, null) ? 0 : row.handle); }

        /// <summary>The row that shows the item, or null when it has none (it is out of view).</summary>
        public Node RowOfItem(int index) { return (Node)RowOf(handle, index); }

        /// <summary>The first index that has a row, or -1 when none does.</summary>
        public int firstShown { get { return Shown(handle, 0); } }

        /// <summary>The last index that has a row, or -1 when none does.</summary>
        public int lastShown { get { return Shown(handle, 1); } }

        /// <summary>The row nodes the list holds: those that show and the spare ones it keeps hidden
        /// for reuse.</summary>
        public int rowCount { get { return Shown(handle, 2); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetCount(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetCount(long h, int count);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetNumber(long h, int which);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetNumber(long h, int which, float v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object GetView(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetView(long h, long view);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetSource(long h, string bundle, string template);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetCreated(long h, Action<Node> created, Delegate named);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetFill(long h, Action<Node> fill, Delegate named);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void RefreshRows(long h, int index);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Scroll(long h, int index);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int IndexOf(long h, long row);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object RowOf(long h, int index);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Shown(long h, int which);
    }
}
