#pragma once
// The cameras' few uses of the view window: its client size, whether the
// cursor is over it, and the mouse-look record that keeps the cursor
// centred and hidden while the mouse turns a camera.

namespace ECam {

// 0 without callbacks or window.
int GetClientWidth();
int GetClientHeight();
// The cursor lies within the window rectangle, edges included.
bool IsCursorInWindow();

struct SMouseLook {
    int CenterX = 0;
    int CenterY = 0;
    bool Warped = false;
    int DeltaX = 0;
    int DeltaY = 0;

    // Clips the cursor to the window less 5 pixels, centres and hides it.
    void Begin();
    // The deltas of a move to (x, y) in client pixels; the move that the
    // warp itself caused gives none.
    void Move(int x, int y);
    // Releases the clip and shows the cursor.
    void End();

private:
    void WarpToCenter();
};

}  // namespace ECam
