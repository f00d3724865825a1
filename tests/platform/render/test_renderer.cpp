#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include "platform/render/offscreen_shot.h"
#include "platform/render/picture_cache.h"
#include "platform/resources/resource_bundle.h"
#include "platform/resources/resources.h"
#include "platform/system/files.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_mask.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/render/pixels.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"
#include "support/world.h"
#include "ui/gray/ui_shader.h"
#include "ui/panels/extract_res_info_ui.h"
#include "ui/panels/panel_types.h"
#include "ui/press/press_feedback.h"

namespace hm {
namespace {

using test::Box;
using test::bright;
using test::extent;
using test::lit;
using test::World;

// A scene with the start scene's canvas (1280x720, screen coordinates y up), drawn off screen at
// that size so that one screen unit is one pixel; surface y = 720 - screen y.
struct RenderTest : ::testing::Test {
    World w;
    Node* canvas;
    OffscreenShot shot;
    RenderTest() {
        registerPanelComponentTypes(ComponentRegistry::global());
        resources().setPackageFolder(HM_SOURCE_DIR "/assets");
        canvas = w.scene.createNode("Canvas");
        canvas->setLocalPosition({640, 360, 0});
        canvas->setSize({1280, 720});
    }
    // A plain coloured rectangle centred on (x, y) of the screen.
    Node* rect(const char* name, float x, float y, Vec2 size, Color c, Node* parent = nullptr) {
        Node* n = w.scene.createNode(name, parent ? parent : canvas);
        n->setWorldPosition({x, y, 0});
        n->setSize(size);
        n->addComponent<Image>()->setColor(c);
        return n;
    }
    Node* text(const char* name, const std::string& s, float x, float y, Vec2 size, Node* parent = nullptr) {
        Node* n = w.scene.createNode(name, parent ? parent : canvas);
        n->setWorldPosition({x, y, 0});
        n->setSize(size);
        n->addComponent<Text>()->setText(s);
        return n;
    }
    const PixelImage& draw() { return shot.capture(w.scene); }
};

TEST_F(RenderTest, ProgressBarFillFollowsTheFillAmount) {
    Node* panel = resources().instantiate("Prefab/ExtractResUI", canvas);
    auto* ui = panel->getComponent<ExtractResInfoUI>();
    ui->InitExtractResUI();
    // The bar: 1000 wide from x 140, centred on screen y 80 (surface row 640).
    for (auto [cur, width] : std::vector<std::pair<float, int>>{{0, 0}, {33, 330}, {100, 1000}}) {
        ui->RenewInfo(cur, 100, "");
        const PixelImage& img = draw();
        Box bar = extent(img, bright, 0, 630, 1280, 650);
        EXPECT_NEAR(bar.width(), width, 1) << "fill " << cur / 100;
        if (width > 0) {
            EXPECT_NEAR(bar.x0, 140, 1);
        }
    }
}

TEST_F(RenderTest, VerticalSliderFillsFromTheBottom) {
    Node* bar = rect("Volume", 640, 360, {40, 300}, {0.2f, 0.2f, 0.2f, 1});
    auto* slider = bar->addComponent<Slider>();
    Node* fillNode = rect("Fill", 640, 360, {40, 300}, {1, 1, 1, 1}, bar);
    slider->setFill(fillNode->getComponent<Image>());
    slider->setValue(0.25f);
    slider->vertical = true;
    Box up = extent(draw(), bright);
    EXPECT_NEAR(up.height(), 75, 1);
    EXPECT_NEAR(up.y1, 509, 1);  // the bar's bottom edge, surface row 510
    slider->vertical = false;
    Box across = extent(draw(), bright);
    EXPECT_NEAR(across.width(), 10, 1);
    EXPECT_EQ(across.height(), 300);
}

TEST_F(RenderTest, GrayedSubtreeIsGrayAndTheReverseCallRestoresIt) {
    // A package with the gray materials and a picture in colour (yellow over blue).
    test::TempDir package;
    std::filesystem::create_directories(package / "Shader");
    for (const char* m : {"Shader/Unlit_ShaderGray.json", "Shader/FontMaterialGray.json"})
        std::filesystem::copy_file(std::string(HM_SOURCE_DIR "/assets/") + m, package / m);
    PixelImage flag{40, 20, std::vector<Rgba>(800, Rgba{20, 40, 230, 255})};
    for (int i = 0; i < 400; ++i) flag.pixels[static_cast<std::size_t>(i)] = {250, 220, 10, 255};
    std::filesystem::create_directories(package / "Sprites");
    savePng(flag, package / "Sprites/flag.png");
    resources().setPackageFolder(package.path());

    Node* group = rect("Card", 400, 360, {300, 200}, {0.9f, 0.2f, 0.1f, 1});
    rect("Badge", 320, 400, {120, 60}, {1, 1, 1, 1}, group)->getComponent<Image>()->setPicture("flag");
    text("Name", "Hollowmere 队伍", 400, 300, {280, 60}, group)->getComponent<Text>()->setColor({0.2f, 1, 0.3f, 1});
    rect("Outside", 900, 360, {200, 200}, {0.1f, 0.9f, 0.2f, 1});
    auto colourful = [](Rgba p) { return p.r != p.g || p.g != p.b; };
    auto inCard = [&](const PixelImage& img) { return extent(img, colourful, 250, 260, 550, 460); };

    ASSERT_FALSE(inCard(draw()).empty());
    UIShader shader;
    shader.SetGray(group, true);
    const PixelImage& gray = draw();
    EXPECT_TRUE(inCard(gray).empty()) << "a pixel of the grayed card has colour";
    EXPECT_FALSE(extent(gray, lit, 250, 260, 550, 460).empty());            // still drawn
    EXPECT_TRUE(colourful(gray.at(900, 360)));                             // the rest keeps its colour
    Rgba card = gray.at(450, 330);
    EXPECT_NEAR(card.r, 255 * (0.299 * 0.9 + 0.587 * 0.2 + 0.114 * 0.1), 2);  // by brightness, not dropped

    shader.SetGray(group, false);
    const PixelImage& back = draw();
    Rgba restored = back.at(450, 330);
    EXPECT_GT(restored.r, 200);
    EXPECT_LT(restored.g, 80);
    EXPECT_FALSE(extent(back, [](Rgba p) { return p.g > p.r + 100 && p.g > p.b + 100; }, 250, 260, 550, 460).empty())
        << "the text has its green back";
}

TEST_F(RenderTest, PicturesAreTintedAndAMissingOneIsAPlainRectangle) {
    rect("Pictured", 400, 360, {240, 72}, {0.2f, 0.5f, 0.9f, 1})->getComponent<Image>()->setPicture("button");
    rect("Missing", 900, 360, {240, 72}, {0.2f, 0.5f, 0.9f, 1})->getComponent<Image>()->setPicture("no_such_picture");
    const PixelImage& img = draw();
    Rgba centre = img.at(400, 360);
    EXPECT_GT(centre.b, 180);
    EXPECT_LT(centre.r, 80);
    EXPECT_FALSE(lit(img.at(281, 325))) << "the picture's rounded corner";
    EXPECT_EQ(img.at(781, 325), img.at(900, 360)) << "no picture: the whole rectangle";
}

TEST_F(RenderTest, PictureOfALoadedBundleIsDrawnOnceTheBundleIsThere) {
    test::TempDir d;
    PixelImage red{8, 8, std::vector<Rgba>(64, Rgba{230, 20, 20, 255})};
    savePng(red, d / "red.png");
    test::writeZip(d / "lineup.bundle", {{"pictures/hero_9.png", files::readText(d / "red.png")}});
    rect("Portrait", 640, 360, {100, 100}, {1, 1, 1, 1})->getComponent<Image>()->setPicture("hero_9");
    rect("Named", 200, 360, {100, 100}, {1, 1, 1, 1})->getComponent<Image>()->setPicture("lineup.bundle/hero_9");
    EXPECT_TRUE(bright(draw().at(640, 360)));  // not there yet: a plain rectangle
    std::string error;
    ASSERT_TRUE(ResourceBundle::loadFromFile(d / "lineup.bundle", error)) << error;
    const PixelImage& img = draw();
    Rgba shown = img.at(640, 360), named = img.at(200, 360);
    ResourceBundle::unloadAll();
    EXPECT_GT(shown.r, 200);
    EXPECT_LT(shown.g, 40);
    EXPECT_EQ(named, shown);
}

TEST(PictureNames, OnlyPlainNamesBelowTheSpritesFolder) {
    EXPECT_EQ(PictureCache::fileFor("/pkg", "button"), "/pkg/Sprites/button.png");
    EXPECT_EQ(PictureCache::fileFor("/pkg", "icons/sword"), "/pkg/Sprites/icons/sword.png");
    for (const char* bad : {"", "../secret", "icons/../../x", "/etc/passwd", "a//b", "./a", "a/", "a\\b"})
        EXPECT_EQ(PictureCache::fileFor("/pkg", bad), "") << bad;
    EXPECT_EQ(PictureCache::fileFor("/pkg", std::string("a\0b", 3)), "");
}

TEST_F(RenderTest, PressedButtonIsDrawnAtThePressedScale) {
    w.step = 0.05;
    Node* btn = rect("Btn", 640, 360, {400, 100}, {1, 1, 1, 1});
    btn->addComponent<Button>();
    auto* anim = btn->addComponent<BtnDownAnimat>();
    w.frame();
    EXPECT_EQ(extent(draw(), bright).width(), 400);

    w.scene.input().pressPointer({640, 360});
    w.frame();
    Box pressed = extent(draw(), bright);
    EXPECT_NEAR(pressed.width(), 400 * anim->doX, 1);
    EXPECT_NEAR(pressed.height(), 100 * anim->doY, 1);
    EXPECT_NEAR((pressed.x0 + pressed.x1) / 2.0, 640, 1);  // shrinks about its pivot

    w.scene.input().releasePointer({640, 360});
    w.frame();
    Box released = extent(draw(), lit);
    EXPECT_NEAR(released.width(), 400, 1);
}

TEST_F(RenderTest, TextStaysInsideItsRectangle) {
    // Longer than its box in both directions: wrapped, made smaller, and whatever is left cut off.
    std::string long_;
    for (int i = 0; i < 40; ++i) long_ += "更新版本资源 words ";
    struct Case {
        const char* what;
        std::string s;
        Vec2 size;
    };
    for (const Case& c : {Case{"short", "Hello", {300, 60}}, Case{"long", long_, {240, 80}},
                          Case{"cjk", "首次打开需要解压文件!", {200, 40}}}) {
        Node* n = text("T", c.s, 640, 360, c.size);
        const PixelImage& img = draw();
        Box ink = extent(img, lit);
        ASSERT_FALSE(ink.empty()) << c.what;
        float left = 640 - c.size.x / 2, top = 360 - c.size.y / 2;
        EXPECT_GE(ink.x0, left - 1) << c.what;
        EXPECT_LE(ink.x1, left + c.size.x) << c.what;
        EXPECT_GE(ink.y0, top - 1) << c.what;
        EXPECT_LE(ink.y1, top + c.size.y) << c.what;
        n->destroy();
        w.frame();
    }
}

TEST_F(RenderTest, CjkGlyphsHaveTheirOwnShapes) {
    // One glyph to a cell; a font without them would draw the same box in every cell.
    const std::vector<std::string> glyphs = {"解", "压", "文", "件", "更", "新", "版", "本"};
    for (std::size_t i = 0; i < glyphs.size(); ++i) text("G", glyphs[i], 100 + 120.0f * i, 360, {100, 100});
    const PixelImage& img = draw();
    std::set<std::vector<bool>> shapes;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        int x0 = 50 + 120 * static_cast<int>(i), y0 = 310;
        std::vector<bool> mask;
        int ink = 0;
        for (int y = y0; y < y0 + 100; ++y)
            for (int x = x0; x < x0 + 100; ++x) {
                bool on = img.at(x, y).r > 128;
                mask.push_back(on);
                ink += on;
            }
        EXPECT_GT(ink, 30) << glyphs[i] << " drew nothing";
        shapes.insert(mask);
    }
    EXPECT_EQ(shapes.size(), glyphs.size());
}

TEST_F(RenderTest, MaskShowsItsDescendantsOnlyInsideItsRectangle) {
    // A scroll view's viewport over content far larger than it, scrolled; masks nest.
    Node* viewport = rect("Viewport", 640, 360, {400, 200}, {0.2f, 0.2f, 0.2f, 1});
    viewport->addComponent<RectMask>();
    Node* content = rect("Content", 700, 300, {1000, 900}, {1, 1, 1, 1}, viewport);
    const PixelImage& img = draw();
    Box shown = extent(img, bright);
    EXPECT_EQ(shown.x0, 440);
    EXPECT_EQ(shown.width(), 400);
    EXPECT_EQ(shown.y0, 260);
    EXPECT_EQ(shown.height(), 200);

    content->addComponent<RectMask>();
    content->setWorldPosition({900, 360, 0});  // its own left edge at 400: the inner mask cuts 440..400 off nothing
    Node* inner = rect("Inner", 300, 360, {200, 50}, {1, 1, 1, 1}, content);  // left of both masks' overlap
    (void)inner;
    Box both = extent(draw(), bright);
    EXPECT_EQ(both.x0, 440);  // the outer mask still holds inside the inner one
}

// Script code may nest nodes 200,000 deep; the deepest is drawn, inside a mask near the top.
TEST_F(RenderTest, DeepChainIsDrawnInsideItsMask) {
    Node* viewport = rect("Viewport", 640, 360, {200, 200}, {0, 0, 0, 1});
    viewport->addComponent<RectMask>();
    Node* n = viewport;
    for (int i = 0; i < 200000; ++i) n = n->createChild("n");
    n->setSize({400, 400});
    n->addComponent<Image>()->setColor({1, 1, 1, 1});
    Box shown = extent(draw(), bright);
    EXPECT_EQ(shown.x0, 540);
    EXPECT_EQ(shown.width(), 200);
    EXPECT_EQ(shown.height(), 200);
}

TEST_F(RenderTest, WindowOfAnotherSizeShowsTheWholeCanvasFitted) {
    rect("Corner", 50, 50, {100, 100}, {1, 1, 1, 1});
    OffscreenShot half(defaultUiFont(), 640);
    const PixelImage& img = half.capture(w.scene);
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 360);
    Box corner = extent(img, bright);
    EXPECT_EQ(corner.x0, 0);
    EXPECT_EQ(corner.y1, 359);
    EXPECT_NEAR(corner.width(), 50, 1);
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// One styled text at a time in a 400x160 box centred on the screen (x 440..840, surface y
// 280..440), white on black; what each member does is read off the drawn pixels.
struct StyledTextTest : RenderTest {
    static constexpr int kLeft = 440, kRight = 840, kTop = 280, kBottom = 440;
    Node* node = nullptr;
    Text* styled(const std::string& s, const std::function<void(Text&)>& style, Vec2 size = {400, 160}) {
        if (node) {
            node->destroy();
            w.frame();
        }
        node = text("Styled", s, 640, 360, size);
        Text* t = node->getComponent<Text>();
        t->setFontSize(24);
        style(*t);
        return t;
    }
    static int count(const PixelImage& img, const std::function<bool(Rgba)>& match) {
        int n = 0;
        for (int y = 0; y < img.height; ++y) n += test::countRow(img, y, match);
        return n;
    }
    static std::vector<bool> mask(const PixelImage& img) {
        std::vector<bool> m;
        for (int y = kTop; y < kBottom; ++y)
            for (int x = kLeft; x < kRight; ++x) m.push_back(lit(img.at(x, y)));
        return m;
    }
};

TEST_F(StyledTextTest, EachMemberShowsInTheDrawing) {
    const std::string word = "Hollowmere";
    using A = HorizontalAlign;
    using V = VerticalAlign;
    struct Case {
        const char* what;
        std::function<void(Text&)> style;
        std::function<void(const Box&)> check;
    };
    const std::vector<Case> alignments = {
        {"upper left", [](Text& t) { t.setAlignment(A::Left, V::Top); },
         [](const Box& b) { EXPECT_LE(b.x0, kLeft + 4); EXPECT_LE(b.y0, kTop + 10); }},
        {"lower right", [](Text& t) { t.setAlignment(A::Right, V::Bottom); },
         [](const Box& b) { EXPECT_GE(b.x1, kRight - 4); EXPECT_GE(b.y1, kBottom - 10); }},
        {"middle centre", [](Text& t) { t.setAlignment(A::Center, V::Middle); },
         [](const Box& b) { EXPECT_NEAR((b.x0 + b.x1) / 2.0, 640, 4); EXPECT_NEAR((b.y0 + b.y1) / 2.0, 360, 6); }},
    };
    for (const Case& c : alignments) {
        styled(word, c.style);
        Box ink = extent(draw(), lit);
        ASSERT_FALSE(ink.empty()) << c.what;
        SCOPED_TRACE(c.what);
        c.check(ink);
    }

    // Size: twice the font, about twice the height of the ink.
    styled(word, [](Text& t) { t.setFontSize(20); });
    int small = extent(draw(), lit).height();
    styled(word, [](Text& t) { t.setFontSize(40); });
    int large = extent(draw(), lit).height();
    EXPECT_NEAR(static_cast<double>(large) / small, 2.0, 0.3);

    // Wrapping: a sentence wider than the box takes lines, or one line cut at the box's edges.
    const std::string sentence = "the team sets out at dawn for the northern pass";
    styled(sentence, [](Text& t) { t.setOverflow(TextOverflow::Clip); });
    Box wrapped = extent(draw(), lit);
    styled(sentence, [](Text& t) { t.setOverflow(TextOverflow::Clip), t.setWrap(false), t.setAlignment(A::Left, V::Middle); });
    Box oneLine = extent(draw(), lit);
    EXPECT_GT(wrapped.height(), 2 * oneLine.height());
    EXPECT_GE(oneLine.x1, kRight - 3);  // runs to the edge and is cut there
    EXPECT_LE(oneLine.x1, kRight);

    // Overflow in a box 40 high: truncated to one line; shrunk until it all fits, wrapped.
    styled(sentence, [](Text& t) { t.setOverflow(TextOverflow::Truncate); }, {400, 40});
    Box truncated = extent(draw(), lit);
    EXPECT_LE(truncated.height(), 40);
    styled(sentence, [](Text& t) { t.setOverflow(TextOverflow::ShrinkToFit); t.setFontSize(60); }, {400, 40});
    Box shrunk = extent(draw(), lit);
    EXPECT_LE(shrunk.height(), 41);
    EXPECT_GT(shrunk.width(), 300);

    // Line spacing: two lines twice as far apart.
    styled("Alpha\nBeta", [](Text& t) { t.setLineSpacing(1); });
    int near_ = extent(draw(), lit).height();
    styled("Alpha\nBeta", [](Text& t) { t.setLineSpacing(2); });
    int far_ = extent(draw(), lit).height();
    EXPECT_GT(far_, near_ + 20);

    // Bold: more ink; italic: the same word in another shape.
    styled(word, [](Text&) {});
    const PixelImage& plainShot = draw();
    int plain = count(plainShot, lit);
    std::vector<bool> plainMask = mask(plainShot);
    styled(word, [](Text& t) { t.setBold(true); });
    EXPECT_GT(count(draw(), lit), plain * 11 / 10);
    styled(word, [](Text& t) { t.setItalic(true); });
    EXPECT_NE(mask(draw()), plainMask);

    // Outline and shadow: pixels of their colours beside the white glyphs.
    auto red = [](Rgba p) { return p.r > 150 && p.g < 80 && p.b < 80; };
    auto blue = [](Rgba p) { return p.b > 150 && p.r < 80 && p.g < 80; };
    styled(word, [](Text& t) { t.setOutline({1, 0, 0, 1}, 2); });
    const PixelImage& outlined = draw();
    EXPECT_GT(count(outlined, red), plain / 2);
    EXPECT_GT(count(outlined, bright), plain / 3);
    styled(word, [](Text& t) { t.setShadow({0, 0, 1, 1}, {4, -4}); });
    const PixelImage& shadowed = draw();
    Box shadow = extent(shadowed, blue), glyphs = extent(shadowed, bright);
    ASSERT_FALSE(shadow.empty());
    EXPECT_NEAR(shadow.x1 - glyphs.x1, 4, 1);  // right of the glyphs and below them (y down)
    EXPECT_NEAR(shadow.y1 - glyphs.y1, 4, 1);

    // CJK takes every member too: left aligned, large, wrapped between characters.
    styled("首次打开需要解压文件请稍候片刻", [](Text& t) { t.setFontSize(40), t.setAlignment(A::Left, V::Top), t.setOverflow(TextOverflow::Clip); }, {200, 160});
    Box cjk = extent(draw(), lit);
    EXPECT_LE(cjk.x0, 640 - 100 + 3);
    EXPECT_GT(cjk.height(), 80);  // two lines or more
    EXPECT_LE(cjk.x1, 640 + 100);
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// A long line that does not wrap, on a mirrored node: its picture holds only the part of the box
// that shows (a picture thousands of pixels wide made the software renderer read past it).
TEST_F(StyledTextTest, ALongLineThatDoesNotWrapIsCutToItsBox) {
    std::string line;
    for (int i = 0; i < 400; ++i) line += "wide ";
    for (HorizontalAlign a : {HorizontalAlign::Left, HorizontalAlign::Center, HorizontalAlign::Right}) {
        Text* t = styled(line, [&](Text& s) { s.setWrap(false), s.setOverflow(TextOverflow::Clip), s.setFontSize(40), s.setAlignment(a, VerticalAlign::Middle); });
        t->node()->setLocalScale({-1, 1, 1});
        Box ink = extent(draw(), lit);
        ASSERT_FALSE(ink.empty()) << static_cast<int>(a);
        EXPECT_GE(ink.x0, kLeft - 1);
        EXPECT_LE(ink.x1, kRight);
        EXPECT_GT(ink.width(), 380) << static_cast<int>(a);  // the box is full of the line
    }
}

}  // namespace
}  // namespace hm
