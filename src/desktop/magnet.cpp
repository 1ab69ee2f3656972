/*
 * Each magnet keeps its cluster as a list of magnets, itself included, and the registry keeps the
 * lists of all magnets and of active ones. A drag runs MoveSizeStarted, which records the bounds;
 * then PositionChanging for each proposed place, which snaps it through SnapPosition or
 * AdjustSizing, moves the rest of the cluster by the same step and collects the windows snapped
 * to; then MoveSizeEnded, which merges those targets' clusters through FormClusters. LeaveCluster
 * regroups the remaining members into the sets that still touch, through SplitCluster.
 */
#include "desktop/magnet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// Erases every copy of item, not only the first.
template <typename T> void Remove(std::vector<T*>& v, const T* item) {
    v.erase(std::remove(v.begin(), v.end(), item), v.end());
}

template <typename T> bool Contains(const std::vector<T*>& v, const T* item) {
    return std::find(v.begin(), v.end(), item) != v.end();
}

// The result is empty, with right <= left or bottom <= top, when the rectangles do not meet.
TMagnetRect Intersection(const TMagnetRect& a, const TMagnetRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// Rounds value / step to the nearest whole number, halves to the even one.
int RoundToStep(int value, int step) {
    if (step <= 1)
        return value;
    // Step 10: 25 gives 2.5, rounded to 2, so 20; 35 gives 3.5, rounded to 4, so 40.
    return int(std::nearbyint(double(value) / step)) * step;
}
} // namespace

bool Overlap(const TMagnetRect& a, const TMagnetRect& b) {
    return !a.Empty() && !b.Empty() && !Intersection(a, b).Empty();
}

bool Touching(const TMagnetRect& a, const TMagnetRect& b) {
    // {0,0,10,10} and {10,0,20,10} share no pixel, but the first grown by 1 overlaps the second,
    // so they touch; {10,10,20,20} touches the first through the corner pixel {10,10,11,11}.
    return !Overlap(a, b) && Overlap(a.Grown(1), b);
}

TMagnetRegistry::~TMagnetRegistry() = default;

TMagnet2::TMagnet2(TMagnetRegistry& registry, TMagnetWindow window)
    : m_registry(registry), m_window(std::move(window)) {
    // A new magnet is listed but stays inactive until SetActive(true).
    m_registry.m_all.push_back(this);
}

TMagnet2::~TMagnet2() {
    // Leaving the cluster first lets the neighbours regroup while this window's bounds can still
    // be read.
    SetActive(false);
    Remove(m_registry.m_all, this);
}

void TMagnet2::SetActive(bool on) {
    if (on == m_active)
        return;
    m_active = on;
    if (on) {
        m_registry.m_active.push_back(this);
        return;
    }
    if (Clustered()) {
        // The current place becomes the reference for LeaveCluster's touch test.
        m_startBounds = Bounds();
        LeaveCluster();
    }
    m_moving = false;
    Remove(m_registry.m_active, this);
}

void TMagnet2::SetClusterIndex(int index) {
    if (index == m_clusterIndex)
        return;
    // The window leaves its cluster under the old index before the index changes.
    if (Clustered()) {
        m_startBounds = Bounds();
        LeaveCluster();
    }
    m_clusterIndex = index;
}

void TMagnet2::SetSnapOptions(int options) {
    // The main window is never held inside itself.
    if (m_window.isMainWindow && m_window.isMainWindow())
        options &= ~soInMainForm;
    m_snapOptions = options;
}

void TMagnet2::SetEnableClustering(bool on) {
    if (!on && Clustered()) {
        m_startBounds = Bounds();
        LeaveCluster();
    }
    m_enableClustering = on;
}

void TMagnet2::MoveSizeStarted() {
    if (!m_active)
        return;
    // m_lastBounds is the reference that each move step's delta is measured from.
    m_startBounds = m_lastBounds = Bounds();
    m_moving = true;
}

void TMagnet2::MoveSizeEnded() {
    if (!m_active)
        return;
    // Clusters form from the snap targets of the last PositionChanging call only.
    FormClusters();
    m_startBounds = Bounds();
    m_moving = false;
}

void TMagnet2::PositionChanging(TWindowPos& pos) {
    if (!m_active)
        return;
    // Targets are cleared on every call, so only windows snapped to at the latest position count.
    m_snapTargets.clear();
    const bool ctrl = m_window.ctrlHeld && m_window.ctrlHeld();
    // Ctrl inverts AutoSnap: with AutoSnap on, Ctrl held stops snapping; with it off, Ctrl turns
    // snapping on.
    const bool snapping = m_moving && AutoSnap != ctrl && m_registry.SnappingEnabled();
    if (!snapping) {
        if (m_moving && Clustered())
            LeaveCluster();
        return;
    }
    const bool isMain = m_window.isMainWindow && m_window.isMainWindow();
    // LeaveCluster returns at once when the window is not clustered.
    if (!isMain)
        LeaveCluster(); // a dragged secondary window undocks; the main window carries its cluster
    const TMagnetRect current = Bounds();
    // A width change, or a height change not flagged noSize, is treated as a resize; otherwise the
    // proposal is a move.
    if (pos.cx != current.Width() || (pos.cy != current.Height() && !pos.noSize)) {
        TMagnetRect rect{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
        AdjustSizing(rect);
        m_lastBounds = rect;
        pos.x = rect.left;
        pos.y = rect.top;
        pos.cx = rect.Width();
        pos.cy = rect.Height();
        StepSize(pos.cy, pos.cx);
    } else if (!pos.noMove) {
        TMagnetPoint point{pos.x, pos.y};
        SnapPosition(point, pos.cx, pos.cy);
        // The delta from the last accepted place, such as 10 across, is applied to every other
        // member, so the cluster keeps its shape.
        const int dx = point.x - m_lastBounds.left;
        const int dy = point.y - m_lastBounds.top;
        if (m_moving && (dx || dy))
            for (TMagnet2* m : m_cluster)
                if (m != this)
                    m->MoveBy(dx, dy);
        m_lastBounds = {point.x, point.y, point.x + pos.cx, point.y + pos.cy};
        pos.x = point.x;
        pos.y = point.y;
    }
    // With ImmediateCluster, clusters form at each step instead of at MoveSizeEnded.
    if (ImmediateCluster)
        FormClusters();
}

void TMagnet2::MoveBy(int dx, int dy) {
    TMagnetRect b = Bounds();
    b.left += dx;
    b.right += dx;
    b.top += dy;
    b.bottom += dy;
    // Only the place changes; width and height stay as they were.
    m_window.setBounds(b);
}

void TMagnet2::AddSnapTarget(TMagnet2* m) {
    if (!Contains(m_snapTargets, m))
        m_snapTargets.push_back(m);
}

bool TMagnet2::SnapPosition(TMagnetPoint& point, int width, int height) {
    if (m_snapOptions == 0)
        return false;
    const TMagnetPoint start = point;
    const TMagnetRect current = Bounds();
    const int dx = point.x - current.left;
    const int dy = point.y - current.top;
    // The steps run in order, magnets, then cluster, then main window, then screen, and each one
    // starts from the point the earlier steps left, so a later step can override an earlier one.
    if (m_snapOptions & soMagnet) {
        const auto& active = m_registry.ActiveMagnets();
        // Magnets are tried from the most recently activated back; members of the own cluster and
        // other groups are skipped.
        for (auto it = active.rbegin(); it != active.rend(); ++it) {
            TMagnet2* m = *it;
            if (InCluster(m) || m->GroupIndex != GroupIndex)
                continue;
            if (SnapToRect(point, 1, m->Bounds(), width, height))
                AddSnapTarget(m);
        }
    }
    if (Clustered() && m_moving && ClusterSnapping) {
        // Each other member is shifted by the same delta and snapped on its own. If it is pulled
        // further, for example 13 instead of 10, the extra 3 is added to this point, so the whole
        // cluster follows the pull. A copy is iterated because the member's call works on the same
        // magnets.
        for (TMagnet2* m : std::vector<TMagnet2*>(m_cluster)) {
            if (m == this)
                continue;
            const TMagnetRect mb = m->Bounds();
            TMagnetPoint pm{mb.left + dx, mb.top + dy};
            m->SnapPosition(pm, mb.Width(), mb.Height());
            for (TMagnet2* t : m->m_snapTargets)
                AddSnapTarget(t);
            const int mdx = pm.x - mb.left;
            const int mdy = pm.y - mb.top;
            if (mdx != dx || mdy != dy) {
                point.x += mdx - dx;
                point.y += mdy - dy;
            }
        }
    }
    if ((m_snapOptions & soInMainForm) && m_moving) {
        for (TMagnet2* m : m_registry.AllMagnets()) {
            // Only the first main window found is used.
            if (m == this || !m->m_window.isMainWindow || !m->m_window.isMainWindow())
                continue;
            TMagnetRect r = m->Bounds();
            // A window already over the main window is kept inside its client area; otherwise its
            // edges are pulled to the main window's outer edges.
            if (Overlap(current, r) && m->m_window.clientArea)
                r = m->m_window.clientArea();
            SnapToRect(point, 2, r, width, height);
            break;
        }
    }
    if ((m_snapOptions & soInScreen) && m_window.workArea) {
        const int monitors = m_window.monitorCount ? m_window.monitorCount() : 1;
        // On a single monitor, mode 0 keeps the window inside the work area; with several
        // monitors, mode 2 only pulls edges, so windows can cross onto another screen.
        SnapToRect(point, monitors <= 1 ? 0 : 2, m_window.workArea(), width, height);
    }
    return !(point == start);
}

bool TMagnet2::SnapToRect(TMagnetPoint& point, int mode, const TMagnetRect& R, int width,
                          int height) const {
    const int r = Range;
    int& left = point.x;
    int& top = point.y;
    if (mode == 0) {
        const TMagnetPoint before = point;
        // With Range 15 and R.left 0, a left of 10 becomes 0, as does any left below 0. The right
        // and bottom tests run last, so they win for a window larger than R.
        if (left < R.left + r)
            left = R.left;
        if (left + width + r > R.right)
            left = R.right - width;
        if (top < R.top + r)
            top = R.top;
        if (top + height > R.bottom - r)
            top = R.bottom - height;
        return !(point == before);
    }
    if (mode != 1 && mode != 2)
        return false;
    // An empty R gives an empty E, which overlaps nothing, so nothing snaps to it.
    const TMagnetRect E = R.Empty() ? TMagnetRect{} : R.Grown(r);
    const TMagnetRect W{left, top, left + width, top + height};
    if (!Overlap(W, E))
        return false;
    if (mode == 1) {
        // A window laid at least half over another stays where it is put.
        const TMagnetRect over = Intersection(W, R);
        // The area is computed in long long so that large rectangles cannot overflow an int.
        const long long overArea =
            over.Empty() ? 0 : (long long)over.Width() * (long long)over.Height();
        if (overArea >= (long long)W.Width() * W.Height() / 2)
            return false;
    }
    // Answers whether an edge lies within range, also when it is already
    // flush, so that windows left edge to edge still count as snapped to.
    bool pulled = false;
    auto pull = [&pulled, r](int& value, int edge, int target) {
        if (std::abs(edge - target) < r) {
            value += target - edge;
            pulled = true;
        }
    };
    // Each pull sees the edges as moved by the earlier ones. With Range 15, R {100,..,200} and
    // left 190, width 50: |190-200| < 15 moves left to 200; the other three differ by 50 or more,
    // so the window ends flush against R's right side.
    pull(left, left, R.right);
    pull(left, left, R.left);
    pull(left, left + width, R.left);
    pull(left, left + width, R.right);
    pull(top, top, R.bottom);
    pull(top, top, R.top);
    pull(top, top + height, R.top);
    pull(top, top + height, R.bottom);
    return pulled;
}

void TMagnet2::StepSize(int& height, int& width) const {
    // Minimum 100, step 10: a width of 95 becomes 100, and 134 becomes 130.
    width = width <= ResizeMinWidth ? ResizeMinWidth : RoundToStep(width, ResizeXStep);
    height = height <= ResizeMinHeight ? ResizeMinHeight : RoundToStep(height, ResizeYStep);
}

void TMagnet2::AdjustSizing(TMagnetRect& rect) {
    TMagnetPoint p{rect.left, rect.top};
    // The top-left is snapped as if the window were moved at full size, so the snap offset p.x -
    // rect.left is also the right edge's offset.
    SnapPosition(p, rect.Width(), rect.Height());
    // Only the edge being dragged takes the snap: the left edge takes the snapped x; otherwise the
    // right edge shifts by the same offset. The same holds for top and bottom.
    if (rect.left != m_lastBounds.left)
        rect.left = p.x;
    else if (rect.right != m_lastBounds.right)
        rect.right += p.x - rect.left;
    if (rect.top != m_lastBounds.top)
        rect.top = p.y;
    else if (rect.bottom != m_lastBounds.bottom)
        rect.bottom += p.y - rect.top;
    if (Clustered() && m_moving)
        LeaveCluster();
}

bool TMagnet2::InCluster(const TMagnet2* m) const {
    return Contains(m_cluster, m);
}

// Members already present, and magnets with clustering turned off, are not added.
void TMagnet2::MergeCluster(const std::vector<TMagnet2*>& other) {
    for (TMagnet2* m : other)
        if (!InCluster(m) && m->m_enableClustering)
            m_cluster.push_back(m);
}

void TMagnet2::FormClusters() {
    if (m_snapTargets.empty() || !m_enableClustering || !m_registry.SnappingEnabled()) {
        m_snapTargets.clear();
        return;
    }
    for (TMagnet2* t : m_snapTargets) {
        // A target counts only if it is active, takes part in cluster snapping and has the same
        // cluster index.
        if (t->m_clusterIndex != m_clusterIndex || !t->ClusterSnapping || !t->m_active)
            continue;
        const TMagnetRect tb = t->Bounds();
        // A copy is iterated because MergeCluster appends to m_cluster; once any member touches
        // the target, the target's whole cluster joins.
        for (TMagnet2* c : std::vector<TMagnet2*>(m_cluster))
            if (Touching(c->Bounds(), tb)) {
                MergeCluster(t->m_cluster);
                break;
            }
    }
    // Each member then merges the grown list, so every member lists every other.
    for (TMagnet2* m : m_cluster)
        if (m != this)
            m->MergeCluster(m_cluster);
    m_snapTargets.clear();
}

void TMagnet2::LeaveCluster() {
    if (!Clustered())
        return;
    std::vector<TMagnet2*> others;
    for (TMagnet2* m : m_cluster)
        if (m != this)
            others.push_back(m);
    for (TMagnet2* m : others)
        Remove(m->m_cluster, this);
    // Only the windows this one touched can have lost their link to the rest.
    std::vector<TMagnet2*> pending;
    // m_startBounds is where this window stood while linked, so the touch test finds its former
    // neighbours.
    for (TMagnet2* m : others)
        if (Touching(m->Bounds(), m_startBounds))
            pending.push_back(m);
    while (!pending.empty()) {
        TMagnet2* m = pending.front();
        SplitCluster(m);
        Remove(pending, m);
        // Members that ended up in the component just built need no split of their own.
        for (TMagnet2* c : m->m_cluster)
            Remove(pending, c);
    }
    m_cluster = {this};
}

// Starting from m, magnets of its former cluster are added while they touch any magnet already in
// the component. Chain A-B-C with B gone: A does not touch C, so A and C each end alone.
void TMagnet2::SplitCluster(TMagnet2* m) {
    const std::vector<TMagnet2*> former = m->m_cluster;
    std::vector<TMagnet2*> component{m};
    for (size_t i = 0; i < component.size(); ++i) {
        const TMagnetRect b = component[i]->Bounds();
        for (TMagnet2* c : former)
            if (!Contains(component, c) && Touching(c->Bounds(), b))
                component.push_back(c);
    }
    for (TMagnet2* f : former)
        for (TMagnet2* c : component)
            if (f != c)
                Remove(f->m_cluster, c);
    for (TMagnet2* c : component)
        c->m_cluster = component;
}

void TMagnet2::Recluster() {
    for (TMagnet2* m : std::vector<TMagnet2*>(m_registry.AllMagnets())) {
        const bool wasActive = m->m_active;
        // Switching off and on makes each window leave its cluster and moves it to the end of the
        // active list, in the order of AllMagnets.
        m->SetActive(false);
        m->SetActive(wasActive);
        m->m_cluster = {m};
    }
    for (TMagnet2* m : std::vector<TMagnet2*>(m_registry.AllMagnets())) {
        if (!m->m_active)
            continue;
        const TMagnetRect b = m->Bounds();
        TMagnetPoint p{b.left, b.top};
        // The snapped point is discarded; the call only collects targets for FormClusters. Mode 1
        // reports flush edges too, so windows already touching become targets.
        m->SnapPosition(p, b.Width(), b.Height());
        m->FormClusters();
    }
}
