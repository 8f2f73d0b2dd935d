#include "svgplot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The update file of hex --log: its header block, then the columns.
const char header[] = "# participant: P1\n# session: 1\n# window: 800x600\n"
                      "time_ms,tick,pointer_x,pointer_y,mx,my,hex_column,hex_row,select_state,"
                      "click_prob,symbol,phrase\n";
// The single file of earlier versions, whose kind column tells the update rows.
const char old_header[] = "kind,time_ms,tick,pointer_x,pointer_y,mx,my,hex_column,hex_row,"
                          "select_state,click_prob,symbol,phrase,target,transcribed,seconds,wpm,"
                          "error_rate,crossings_per_character,backspaces\n";

struct rgb_image {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels; // red, green, blue per pixel, rows top down
};

bool read_png(const std::string &path, rgb_image *image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    png.format = PNG_FORMAT_RGB;
    image->width = (int)png.width;
    image->height = (int)png.height;
    image->pixels.resize(PNG_IMAGE_SIZE(png));
    png_color white = {255, 255, 255};
    return png_image_finish_read(&png, &white, image->pixels.data(), 0, nullptr) != 0;
}

// Pixels near a colour (anti-aliased edges blend it a little) and their bounding box.
struct colour_hits {
    std::vector<std::pair<int, int>> at; // x, y
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    // Hits in the upper and in the right half of the bounding box, less those in the other half.
    int upper_surplus() const { return surplus(1); }
    int right_surplus() const { return surplus(0); }

  private:
    int surplus(int vertical) const {
        int n = 0;
        for (auto [x, y] : at)
            n += vertical ? (2 * y < top + bottom ? 1 : -1) : (2 * x > left + right ? 1 : -1);
        return n;
    }
};

colour_hits find_colour(const rgb_image &image, plot_colour c) {
    colour_hits hits;
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            const unsigned char *p = &image.pixels[3 * (y * image.width + x)];
            if (std::abs(p[0] - c.r) + std::abs(p[1] - c.g) + std::abs(p[2] - c.b) > 30)
                continue;
            hits.at.push_back({x, y});
            hits.left = std::min(hits.left, x);
            hits.right = std::max(hits.right, x);
            hits.top = std::min(hits.top, y);
            hits.bottom = std::max(hits.bottom, y);
        }
    return hits;
}

class Hexplot : public ::testing::Test {
  protected:
    std::string dir;
    void SetUp() override {
        char pattern[] = "/tmp/hexplot_test_XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }

    // Runs hexplot on a log of the given text; returns its exit status, stderr in *message.
    int plot(const std::string &log_text, std::string *message) {
        std::ofstream(dir + "/session.csv") << log_text;
        std::string command = std::string(HEXPLOT) + " " + dir + "/session.csv -o " + dir +
                              "/session.svg 2>" + dir + "/stderr";
        int status = std::system(command.c_str());
        std::stringstream err;
        err << std::ifstream(dir + "/stderr").rdbuf();
        *message = err.str();
        return status;
    }
};

TEST_F(Hexplot, RendersThePathTheCrossingsAndTheSpeed) {
    // For 1 s the plane slides left under the centre, then for 1 s up: the screen centre travels
    // 200 px right and then 100 px down over the plane, an L whose long arm is on top and whose
    // short arm is on the right. A letter, a backspace and a space are written on the way.
    std::string log = header;
    for (int k = 0; k <= 200; k++) {
        const char *symbol = k == 60 ? "E" : k == 120 ? "<-" : k == 180 ? "_" : "";
        int plane_x = k < 100 ? 2 * k : 200, plane_y = k < 100 ? 0 : k - 100;
        int column = k < 100 ? 1 : 2, row = k < 100 ? 0 : 1;
        log += std::to_string(10 * k) + "," + std::to_string(k + 1) + ",600,400," +
               std::to_string(-plane_x) + "," + std::to_string(-plane_y) + "," +
               std::to_string(column) + "," + std::to_string(row) + ",0,0.5000," + symbol + ",1\n";
    }
    std::string message;
    ASSERT_EQ(plot(log, &message), 0) << message;

    std::string png = dir + "/session.png";
    std::string render = std::string(RSVG_CONVERT) + " " + dir + "/session.svg -o " + png;
    ASSERT_EQ(std::system(render.c_str()), 0) << "rsvg-convert (librsvg2-bin) could not render";
    rgb_image image;
    ASSERT_TRUE(read_png(png, &image));
    EXPECT_EQ(image.width, PLOT_WIDTH);
    EXPECT_EQ(image.height, PLOT_HEIGHT);

    colour_hits path = find_colour(image, plot_path_colour);
    ASSERT_GT(path.at.size(), 200u);
    EXPECT_GE(path.top, PATH_TOP);
    EXPECT_LE(path.bottom, PATH_BOTTOM);
    EXPECT_NEAR((double)(path.right - path.left) / (path.bottom - path.top), 2.0, 0.2);
    EXPECT_GT(path.upper_surplus(), 0); // drawn at (-mx, -my): the long arm on top
    EXPECT_GT(path.right_surplus(), 0); // and the short one on the right

    colour_hits crossings = find_colour(image, plot_crossing_colour);
    EXPECT_GT(crossings.at.size(), 20u); // one filled mark of radius 5
    EXPECT_GE(crossings.top, PATH_TOP);
    EXPECT_LE(crossings.bottom, PATH_BOTTOM);

    colour_hits speed = find_colour(image, plot_speed_colour);
    ASSERT_GT(speed.at.size(), 200u);
    EXPECT_GE(speed.top, SPEED_TOP - 2);
    EXPECT_LE(speed.bottom, SPEED_BOTTOM + 2);

    std::stringstream svg;
    svg << std::ifstream(dir + "/session.svg").rdbuf();
    EXPECT_NE(svg.str().find(">E</text>"), std::string::npos);
    EXPECT_NE(svg.str().find(">&lt;-</text>"), std::string::npos);
}

TEST_F(Hexplot, LogsOfEarlierVersionsAreDrawnFromTheirTickRows) {
    std::string log = std::string(old_header) + "tick,0,1,400,300,0,0,1,0,0,0.5000,,1,,,,,,,\n" +
                      "phrase,10,1,,,,,,,,,,1,\"yes, \"\"ok\"\"\",E,1.800,0.00,0.5000,6.000,1\n" +
                      "tick,10,2,400,300,-5,0,1,0,0,0.5000,E,1,,,,,,,\n";
    std::string message;
    ASSERT_EQ(plot(log, &message), 0) << message;
    std::stringstream svg;
    svg << std::ifstream(dir + "/session.svg").rdbuf();
    EXPECT_NE(svg.str().find("2 updates"), std::string::npos);
}

// A log whose last row was cut short (a full disk, a kill) is drawn from its whole rows, and
// hexplot says so; the row is left out however many of its fields survived.
TEST_F(Hexplot, ALastRowCutShortIsLeftOutWithANote) {
    std::string whole = std::string(header) + "0,1,400,300,0,0,1,0,0,0.5000,,1\n" +
                        "10,2,400,300,-5,0,1,0,0,0.5000,E,1\n" +
                        "20,3,400,300,-9,0,1,0,0,0.5000,,1\n";
    for (const char *cut : {"30,4,400,30", "30,4,400,300,-12,0,1,0,0,0.5000,,1"}) {
        std::string message;
        ASSERT_EQ(plot(whole + cut, &message), 0) << message;
        EXPECT_NE(message.find("session.csv:8: the last row is cut short"), std::string::npos)
            << message;
        std::stringstream svg;
        svg << std::ifstream(dir + "/session.svg").rdbuf();
        EXPECT_NE(svg.str().find("3 updates"), std::string::npos) << cut;
        std::remove((dir + "/session.svg").c_str());
    }
}

TEST_F(Hexplot, UnusableLogsAreRefusedWithAReason) {
    std::string tick = "0,1,400,300,0,0,1,0,0,0.5000,,\n";
    struct {
        std::string log;
        const char *reason;
    } cases[] = {
        {"", "is empty"},
        {"# participant: P1\n", "has no column line"},
        {std::string(header), "holds no tick rows"},
        {"kind,time_ms,my,hex_column,hex_row,symbol\n", "has no column mx"},
        {std::string(header) + "0,1\n", ":5: 2 fields, the header has 12"},
        {std::string(header) + tick + "x,2,400,300,0,0,1,0,0,0.5000,,\n",
         ":6: time_ms is not a number"},
        {std::string(header) + tick + "10,2,400,300,1e300,0,1,0,0,0.5000,,\n",
         ":6: mx is not a whole number"},
        {std::string(header) + tick + "10,2,400,300,0,0,nan,0,0,0.5000,,\n",
         ":6: hex_column is not a whole number"},
        {std::string(old_header) + "tick,0,1\n", "3 fields, the header has 20"},
    };
    for (auto &c : cases) {
        std::string message;
        EXPECT_NE(plot(c.log, &message), 0) << c.reason;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
    for (const char *unreadable : {"/absent.csv", "", "/fifo"}) {
        if (std::string(unreadable) == "/fifo") {
            ASSERT_EQ(mkfifo((dir + unreadable).c_str(), 0600), 0);
        }
        std::string command = std::string(HEXPLOT) + " " + dir + unreadable + " -o " + dir +
                              "/out.svg 2>" + dir + "/stderr";
        EXPECT_NE(std::system(command.c_str()), 0) << unreadable;
    }
}

} // namespace
