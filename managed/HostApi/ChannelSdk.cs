// The channel SDK bridge for the script module: the single myChannelSDK component with login,
// logout, the exit handling and the three role reports, and the role record that the module
// fills for the reports. The outcomes reach the module through GameStart's SDKLogin,
// SwitchAccount, LoginOut, SDKLoginFailed and QuitGame; a login's results are in Network's _sdk_
// fields by then.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    /// <summary>A role record for the channel's reports, handed to the channel unchanged; a field left null
    /// is sent as "".</summary>
    public sealed class ChannelRoleData {
        /// <summary>The game server's name.</summary>
        public string serverName;
        /// <summary>The game server's id.</summary>
        public string serverID;
        /// <summary>The role's name.</summary>
        public string gameRoleName;
        /// <summary>The role's id.</summary>
        public string gameRoleID;
        /// <summary>The role's balance.</summary>
        public string gameRoleBalance;
        /// <summary>The role's VIP level.</summary>
        public string vipLevel;
        /// <summary>The role's level.</summary>
        public string gameRoleLevel;
        /// <summary>The role's party (guild).</summary>
        public string partyName;
        /// <summary>When the role was made.</summary>
        public string roleCreateTime;
        /// <summary>The role's fighting power.</summary>
        public string fightPower;
        /// <summary>The role's profession.</summary>
        public string profession;
        /// <summary>The role's gender.</summary>
        public string gameRoleGender;
        /// <summary>The role's power.</summary>
        public string gameRolePower;
        /// <summary>The party's id.</summary>
        public string partyId;
        /// <summary>The profession's id.</summary>
        public string professionId;
        /// <summary>The role's rank id in its party.</summary>
        public string partyRoleId;
        /// <summary>The role's rank in its party.</summary>
        public string partyRoleName;
        /// <summary>The role's friends, as the channel wants them.</summary>
        public string friendlist;

        internal string[] Fields() {
            return new string[] {
                serverName, serverID, gameRoleName, gameRoleID, gameRoleBalance, vipLevel,
                gameRoleLevel, partyName, roleCreateTime, fightPower, profession, gameRoleGender,
                gameRolePower, partyId, professionId, partyRoleId, partyRoleName, friendlist };
        }
    }

    /// <summary>The channel SDK bridge (on the start scene's node "myChannelSDK"): login, logout, the exit
    /// handling and the three role reports. The outcomes reach the module through GameStart's SDKLogin,
    /// SwitchAccount, LoginOut, SDKLoginFailed and QuitGame, on the main thread; a login's results are in
    /// Network's _sdk_ fields by then. Each member of a destroyed bridge raises a
    /// NullReferenceException.</summary>
    public sealed class myChannelSDK : Component {
        /// <summary>The bridge, or null before the start scene has created it and once it is
        /// destroyed.</summary>
        public static myChannelSDK instance { get { return (myChannelSDK)Instance(); } }

        /// <summary>Starts the channel's login; the outcome arrives as GameStart.SDKLogin or
        /// SDKLoginFailed.</summary>
        public void onLogin() { Call(handle, 0); }
        /// <summary>Logs out of the channel; once the channel reports it, GameStart.LoginOut.</summary>
        public void onLogout() { Call(handle, 1); }
        /// <summary>The exit handling: the channel's own exit dialog if it has one, otherwise
        /// GameStart.QuitGame.</summary>
        public void onExit() { Call(handle, 2); }
        /// <summary>Reports a new role to the channel.</summary>
        /// <param name="createRoleData">The role.</param>
        /// <exception cref="T:System.ArgumentNullException">The record is null.</exception>
        public void OnCreatRole(ChannelRoleData createRoleData) { Report(handle, 0, FieldsOf(createRoleData)); }
        /// <summary>Reports that a role entered the game.</summary>
        /// <param name="roleData">The role.</param>
        /// <exception cref="T:System.ArgumentNullException">The record is null.</exception>
        public void OnEnterGame(ChannelRoleData roleData) { Report(handle, 1, FieldsOf(roleData)); }
        /// <summary>Reports a change of a role (its level, say).</summary>
        /// <param name="roleData">The role.</param>
        /// <exception cref="T:System.ArgumentNullException">The record is null.</exception>
        public void OnUpdateRoleInfo(ChannelRoleData roleData) { Report(handle, 2, FieldsOf(roleData)); }

        static string[] FieldsOf(ChannelRoleData role) {
            if (role == null) throw new System.ArgumentNullException("roleData");
            return role.Fields();
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern object Instance();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Call(long h, int which);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Report(long h, int which, string[] fields);
    }
}
