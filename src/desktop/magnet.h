// Window magnet (TMagnet2): while a window is dragged or resized, its edges
// are pulled to the edges of the other program windows and of the screen's
// work area when they come within Range; windows that end up touching edge
// to edge form a cluster that the main window carries along when it is
// dragged. Geometry only: the window system is reached through the hooks of
// TMagnetWindow, so the logic runs and is tested without windows. All
// coordinates are device-independent pixels on rectangles whose right and
// bottom are exclusive.
#pragma once

#include <functional>
#include <vector>

struct TMagnetRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    TMagnetRect Grown(int by) const { return {left - by, top - by, right + by, bottom + by}; }
    bool operator==(const TMagnetRect&) const = default;
};

struct TMagnetPoint {
    int x = 0, y = 0;
    bool operator==(const TMagnetPoint&) const = default;
};

// A proposed position and size with the flags that say a part stays unchanged.
struct TWindowPos {
    int x = 0, y = 0, cx = 0, cy = 0;
    bool noSize = false;
    bool noMove = false;
};

// What a magnet needs from its window.
struct TMagnetWindow {
    std::function<TMagnetRect()> bounds;
    std::function<void(const TMagnetRect&)> setBounds;
    std::function<TMagnetRect()> clientArea; // on the screen
    std::function<TMagnetRect()> workArea;   // of the monitor holding the window
    std::function<int()> monitorCount;
    std::function<bool()> isMainWindow;
    std::function<bool()> ctrlHeld;
};

bool Overlap(const TMagnetRect& a, const TMagnetRect& b);
// Edge-to-edge neighbours, corner contact included.
bool Touching(const TMagnetRect& a, const TMagnetRect& b);

class TMagnet2;

// The program-wide lists every magnet of the program shares.
class TMagnetRegistry {
public:
    ~TMagnetRegistry();
    const std::vector<TMagnet2*>& AllMagnets() const { return m_all; }
    const std::vector<TMagnet2*>& ActiveMagnets() const { return m_active; }
    // The options window's switch: off, no window snaps or clusters.
    void SetSnappingEnabled(bool on) { m_enabled = on; }
    bool SnappingEnabled() const { return m_enabled; }

private:
    friend class TMagnet2;
    std::vector<TMagnet2*> m_all;
    std::vector<TMagnet2*> m_active;
    bool m_enabled = true;
};

class TMagnet2 {
public:
    enum SnapOption { soInScreen = 1, soMagnet = 2, soInMainForm = 4 };

    TMagnet2(TMagnetRegistry& registry, TMagnetWindow window);
    ~TMagnet2();
    TMagnet2(const TMagnet2&) = delete;
    TMagnet2& operator=(const TMagnet2&) = delete;

    // ---- settings
    bool Active() const { return m_active; }
    void SetActive(bool on);
    bool AutoSnap = true;
    int GroupIndex = 0;
    int ClusterIndex() const { return m_clusterIndex; }
    void SetClusterIndex(int index);
    int ResizeXStep = 1, ResizeYStep = 1;
    int ResizeMinWidth = 1, ResizeMinHeight = 1;
    int Range = 15;
    int SnapOptions() const { return m_snapOptions; }
    void SetSnapOptions(int options);
    bool EnableClustering() const { return m_enableClustering; }
    void SetEnableClustering(bool on);
    bool ClusterSnapping = true;
    bool ImmediateCluster = false;

    // ---- the owner window's move and size notifications
    void MoveSizeStarted();
    void MoveSizeEnded();
    // Corrects the proposal in place while a drag or resize is under way.
    void PositionChanging(TWindowPos& pos);
    void WindowDestroyed() { SetActive(false); }

    // Dissolves every cluster and forms them again from the windows' places.
    void Recluster();

    // ---- steps (public for the tests)
    bool SnapPosition(TMagnetPoint& point, int width, int height);
    void StepSize(int& height, int& width) const;
    void AdjustSizing(TMagnetRect& rect);
    bool SnapToRect(TMagnetPoint& point, int mode, const TMagnetRect& r, int width,
                    int height) const;
    void FormClusters();
    void LeaveCluster();

    const std::vector<TMagnet2*>& Cluster() const { return m_cluster; }
    bool Clustered() const { return m_cluster.size() > 1; }
    bool Moving() const { return m_moving; }
    TMagnetRect Bounds() const { return m_window.bounds(); }

private:
    bool InCluster(const TMagnet2* m) const;
    void MergeCluster(const std::vector<TMagnet2*>& other);
    void SplitCluster(TMagnet2* m);
    void MoveBy(int dx, int dy);
    void AddSnapTarget(TMagnet2* m);

    TMagnetRegistry& m_registry;
    TMagnetWindow m_window;
    bool m_active = false;
    int m_clusterIndex = 0;
    int m_snapOptions = soInScreen | soMagnet;
    bool m_enableClustering = true;

    std::vector<TMagnet2*> m_cluster{this};
    std::vector<TMagnet2*> m_snapTargets;
    TMagnetRect m_startBounds;
    TMagnetRect m_lastBounds;
    bool m_moving = false;
};
